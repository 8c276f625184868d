#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovu::http {

// Header fields in arrival order; names compare without regard to case.
class Headers {
 public:
  std::optional<std::string_view> get(std::string_view name) const;
  void set(std::string name, std::string value);
  void add(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
  std::string method;  // upper case, as sent: "GET", "POST", ...
  std::string target;  // raw request target, with the query
  std::string path;    // percent-decoded path without the query
  std::string query_string;
  Headers headers;
  std::string body;
  std::string remote_address;
  std::map<std::string, std::string, std::less<>> path_params;

  std::optional<std::string_view> header(std::string_view name) const { return headers.get(name); }
  std::optional<std::string> query(std::string_view key) const;
  // A path parameter the route declared; throws std::out_of_range for an undeclared one.
  const std::string& param(std::string_view name) const;
  // The body as JSON; throws HttpError 400 when it is not valid JSON, 422 naming the top-level
  // member when it nests deeper than kMaxJsonDepth or holds a number no double can carry.
  nlohmann::json json_body() const;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  // The server holds the answer this long before sending it (throttling), on a timer: no thread
  // waits meanwhile.
  std::chrono::milliseconds send_after{0};

  static Response json(int status, const nlohmann::json& value);
  static Response json(const nlohmann::json& value) { return json(200, value); }
  static Response no_content();
};

std::string percent_decode(std::string_view text);

// A record id written in decimal (digits only, no sign), or nothing.
std::optional<int64_t> parse_id(std::string_view text);

}  // namespace tovu::http
