#include "events_signature.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <array>

namespace tovu::loadgen {

namespace {

std::string to_hex(const unsigned char* bytes, unsigned size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(size * 2, '\0');
  for (unsigned i = 0; i < size; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string md5_hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr);
  return to_hex(digest.data(), size);
}

std::string hmac_sha256_hex(std::string_view secret, std::string_view message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
       &size);
  return to_hex(digest.data(), size);
}

}  // namespace

std::string signed_target(std::string_view path, std::string_view body, std::string_view key,
                          std::string_view secret, std::chrono::system_clock::time_point now) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // The parameters in the order the signature wants them: sorted by name.
  std::string query;
  query.append("auth_key=").append(key);
  query.append("&auth_timestamp=").append(std::to_string(seconds));
  query.append("&auth_version=1.0&body_md5=").append(md5_hex(body));
  std::string to_sign("POST\n");
  to_sign.append(path).append("\n").append(query);
  std::string target(path);
  target.append("?").append(query).append("&auth_signature=");
  target.append(hmac_sha256_hex(secret, to_sign));
  return target;
}

}  // namespace tovu::loadgen
