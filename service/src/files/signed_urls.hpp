#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovu::files {

// Addresses of stored files that work in an <img> tag without a session: the stored key, an
// expiry and an HMAC-SHA256 over both under a key of the data directory. Nobody can make or
// stretch one without that key, and each stops working at its expiry.
class SignedUrls {
 public:
  // The signing key kept in `key_file`, made from random bytes on first use (owner-only).
  static SignedUrls in_file(const std::filesystem::path& key_file);
  explicit SignedUrls(std::string key) : key_(std::move(key)) {}

  // "/api/files/{key}?expires={unix seconds}&signature={hex}".
  std::string url(std::string_view stored_key, std::chrono::system_clock::time_point expires) const;

  enum class Check { valid, expired, invalid };
  // Checks the query values of a served address (`expires`, `signature`) for `stored_key`.
  Check check(std::string_view stored_key, std::string_view expires, std::string_view signature,
              std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;

 private:
  std::string signature(std::string_view stored_key, std::string_view expires) const;
  std::string key_;
};

}  // namespace tovu::files
