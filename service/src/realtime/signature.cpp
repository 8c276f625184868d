/*
 * Produces the lower-case hex digests and channel authorisation strings, using OpenSSL for
 * HMAC-SHA256 and MD5 and one shared hex encoder for both. channel_auth prefixes the key to the
 * HMAC of channel_string_to_sign's text, so the signer and the verifier must build that text
 * identically for signatures to match.
 */
#include "realtime/signature.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <array>

namespace tovu::realtime {

namespace {

std::string to_hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Each byte becomes two digits, high nibble first, so 0x3A becomes "3a".
  std::string out(size * 2, '\0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace

std::string hmac_sha256_hex(std::string_view secret, std::string_view message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
       &size);
  // Only `size` bytes are encoded (32 for SHA-256, 16 for MD5), not the whole EVP_MAX_MD_SIZE
  // buffer.
  return to_hex(digest.data(), size);
}

std::string md5_hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr);
  return to_hex(digest.data(), size);
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // A length mismatch returns at once, so only the length is not hidden; CRYPTO_memcmp needs equal
  // sizes and then checks every byte.
  if (a.size() != b.size())
    return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string channel_string_to_sign(std::string_view socket_id, std::string_view channel,
                                   std::string_view channel_data) {
  std::string text;
  // The two extra bytes leave room for both colons.
  text.reserve(socket_id.size() + channel.size() + channel_data.size() + 2);
  text.append(socket_id).append(":").append(channel);
  // With empty channel_data no trailing colon is added: socket "1.2" on "private-a" signs
  // "1.2:private-a".
  if (!channel_data.empty())
    text.append(":").append(channel_data);
  return text;
}

std::string channel_auth(std::string_view key, std::string_view secret, std::string_view socket_id,
                         std::string_view channel, std::string_view channel_data) {
  return std::string(key) + ":" +
         hmac_sha256_hex(secret, channel_string_to_sign(socket_id, channel, channel_data));
}

}  // namespace tovu::realtime
