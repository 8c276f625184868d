/*
 * Hashes the script text with SHA-1 once, at construction, and stores it as 40 lowercase hex
 * digits, the form EVALSHA takes.
 */
#include "redis/script.hpp"

#include <openssl/sha.h>

namespace tovu::redis {

Script::Script(std::string text) : text_(std::move(text)) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text_.data()), text_.size(), digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned char byte : digest) {
    sha1_.push_back(kDigits[byte >> 4]);
    sha1_.push_back(kDigits[byte & 0x0F]);
  }
}

}  // namespace tovu::redis
