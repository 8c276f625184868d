/*
 * Signs and checks file addresses with HMAC-SHA256 over the stored key and the expiry in unix
 * seconds, joined by a newline.
 */
#include "files/signed_urls.hpp"

#include <charconv>

#include "realtime/secret_file.hpp"
#include "realtime/signature.hpp"

namespace tovu::files {

SignedUrls SignedUrls::in_file(const std::filesystem::path& key_file) {
  return SignedUrls(realtime::load_or_create_secret(key_file));
}

std::string SignedUrls::signature(std::string_view stored_key, std::string_view expires) const {
  std::string message(stored_key);
  message += '\n';
  message += expires;
  return realtime::hmac_sha256_hex(key_, message);
}

std::string SignedUrls::url(std::string_view stored_key,
                            std::chrono::system_clock::time_point expires) const {
  // Seconds since the epoch, truncated. The same text goes into both the address and the
  // signature.
  const std::string seconds = std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(expires.time_since_epoch()).count());
  return "/api/files/" + std::string(stored_key) + "?expires=" + seconds +
         "&signature=" + signature(stored_key, seconds);
}

SignedUrls::Check SignedUrls::check(std::string_view stored_key, std::string_view expires,
                                    std::string_view signature_sent,
                                    std::chrono::system_clock::time_point now) const {
  int64_t seconds = 0;
  const auto [end, error] =
      std::from_chars(expires.data(), expires.data() + expires.size(), seconds);
  // Only plain decimal digits pass. A sign, trailing text or a value too big for int64 is invalid.
  if (error != std::errc() || end != expires.data() + expires.size() || expires.empty() ||
      expires.front() == '-' || expires.front() == '+')
    return Check::invalid;
  // The signature covers the expiry text as sent, so "0100" and "100" sign differently. It is
  // checked before the time, so a tampered address reads invalid, not expired.
  if (!realtime::equal_in_constant_time(signature(stored_key, expires), signature_sent))
    return Check::invalid;
  const auto until = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  // An expiry equal to now already counts as expired.
  return until <= now ? Check::expired : Check::valid;
}

}  // namespace tovu::files
