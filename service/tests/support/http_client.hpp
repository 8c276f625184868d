#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovu::testing {

struct HttpResult {
  long status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  nlohmann::json json() const { return nlohmann::json::parse(body); }
  std::string header(const std::string& lower_name) const {
    auto found = headers.find(lower_name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// A plain blocking HTTP client over libcurl, for tests against the real service.
// `source_address` binds the client's end, so that a test can speak from several loopback
// addresses (127.0.0.2, 127.0.0.3, ...) as from several machines.
HttpResult http_request(const std::string& method, const std::string& url,
                        const std::string& body = {}, const std::vector<std::string>& headers = {},
                        const std::string& source_address = {});

}  // namespace tovu::testing
