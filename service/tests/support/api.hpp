/*
 * Wraps the HTTP client for JSON calls to the running service's /api and adds helpers the tests
 * share: a fixed test password, a sign-up that returns the new user's id and token, and a regex
 * lookup in text. Every Api call goes through call, which prefixes base_ to the path and adds the
 * content type and any bearer token before handing off to http_request.
 */
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_client.hpp"
#include "service_process.hpp"

namespace tovu::testing {

// JSON calls to the service's /api with an optional bearer token and extra headers.
class Api {
 public:
  // `source_address`: the loopback address the calls come from (see http_request).
  explicit Api(const ServiceProcess& service, std::string source_address = {})
      : base_(service.base_url() + "/api"), source_(std::move(source_address)) {}

  HttpResult call(const std::string& method, const std::string& path,
                  const nlohmann::json& body = nullptr, const std::string& token = "",
                  std::vector<std::string> headers = {}) const {
    // Content-Type is appended after the caller's headers, so it is sent on every call, even a GET
    // with no body. The caller's vector is a copy and is not changed.
    headers.push_back("Content-Type: application/json");
    if (!token.empty())
      headers.push_back("Authorization: Bearer " + token);
    // A null body, the default, sends no bytes, though http_request still sets an empty body for
    // POST and PUT.
    return http_request(method, base_ + path, body.is_null() ? std::string() : body.dump(), headers,
                        source_);
  }
  HttpResult get(const std::string& path, const std::string& token = "",
                 std::vector<std::string> headers = {}) const {
    return call("GET", path, nullptr, token, std::move(headers));
  }
  HttpResult post(const std::string& path, const nlohmann::json& body,
                  const std::string& token = "", std::vector<std::string> headers = {}) const {
    return call("POST", path, body, token, std::move(headers));
  }

 private:
  // The service's base URL with /api appended, fixed at construction; each call's path is appended
  // to it.
  std::string base_;
  std::string source_;
};

struct SignedIn {
  int64_t id = 0;
  std::string token;
  std::string email;
};

inline const char* kPassword = "segredo123";

// Open sign-up followed by sign-in; the account stays unverified.
inline SignedIn sign_up(const Api& api, const std::string& email, const std::string& name = "Ana") {
  auto created = api.post("/user", {{"name", name},
                                    {"email", email},
                                    {"phone", "+5511999990000"},
                                    {"password", kPassword},
                                    {"lang", "pt-BR"}});
  // A failed setup throws, with the service's answer in the message, instead of handing a
  // half-made account to the test.
  if (created.status != 201)
    throw std::runtime_error("sign-up failed: " + created.body);
  auto signed_in = api.post("/auth", {{"email", email}, {"password", kPassword}});
  if (signed_in.status != 200)
    throw std::runtime_error("sign-in failed: " + signed_in.body);
  auto body = signed_in.json();
  // The id comes from the sign-in answer's user object, not from the 201 answer of the sign-up.
  return {body["user"]["id"].get<int64_t>(), body["token"].get<std::string>(), email};
}

// The first match of `pattern`'s group 1 in the text, or "".
inline std::string find_in(const std::string& text, const std::string& pattern) {
  // The result is empty when nothing matches, and also when group 1 took no part in the match. A
  // pattern without any group gives an empty string even when it matches.
  std::smatch match;
  if (std::regex_search(text, match, std::regex(pattern)))
    return match[1];
  return {};
}

}  // namespace tovu::testing
