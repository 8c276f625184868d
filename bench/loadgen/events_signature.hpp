#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tovu::loadgen {

// The request target of a signed events API call: `path` with auth_key, auth_timestamp,
// auth_version, body_md5 and auth_signature (HMAC-SHA256 under the app secret) in its query.
std::string signed_target(std::string_view path, std::string_view body, std::string_view key,
                          std::string_view secret, std::chrono::system_clock::time_point now);

}  // namespace tovu::loadgen
