/*
 * Builds the target of a signed events API request: the timestamp in whole seconds and the body's
 * MD5 go into the query, and an HMAC over method, path and query, joined by newlines, is appended
 * last as auth_signature.
 */
#include "events_signature.hpp"

#include "realtime/signature.hpp"

namespace tovu::loadgen {

std::string signed_target(std::string_view path, std::string_view body, std::string_view key,
                          std::string_view secret, std::chrono::system_clock::time_point now) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // The parameters in the order the signature wants them: sorted by name.
  std::string query;
  query.append("auth_key=").append(key);
  query.append("&auth_timestamp=").append(std::to_string(seconds));
  query.append("&auth_version=1.0&body_md5=").append(realtime::md5_hex(body));
  // The signed text is POST, the path and the query, one per line; auth_signature itself is not
  // part of it.
  std::string to_sign("POST\n");
  to_sign.append(path).append("\n").append(query);
  std::string target(path);
  target.append("?").append(query).append("&auth_signature=");
  target.append(realtime::hmac_sha256_hex(secret, to_sign));
  return target;
}

}  // namespace tovu::loadgen
