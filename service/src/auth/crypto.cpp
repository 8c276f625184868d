/*
 * Wraps libsodium for the auth code's randomness, hashing and password storage. Each public
 * function first calls ensure_sodium, so the library is set up once, before any of its other
 * calls, and a failed setup throws. Random text is either URL-safe Base64 of random bytes or
 * characters drawn from a fixed alphabet. Passwords are stored as Argon2id strings that carry
 * their own parameters and salt.
 */
#include "auth/crypto.hpp"

#include <sodium.h>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tovu::auth {

namespace {

struct SodiumInit {
  SodiumInit() {
    if (sodium_init() < 0)
      throw std::runtime_error("libsodium failed to initialise");
  }
};

void ensure_sodium() {
  // A function-local static is built once, even when several threads call at the same time. If its
  // constructor throws, the next call tries sodium_init again.
  static SodiumInit init;
}

std::string random_from_alphabet(std::string_view alphabet, size_t count) {
  ensure_sodium();
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // randombytes_uniform returns a value below the bound without modulo bias, so every character
    // of the alphabet is equally likely.
    out.push_back(alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))]);
  }
  return out;
}

}  // namespace

std::string random_token(size_t bytes) {
  ensure_sodium();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // The encoded length counts a terminating NUL, so 32 bytes get a 44-byte buffer. Cutting at the
  // first NUL leaves the 43 characters of text.
  std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

std::string random_digits(size_t count) {
  return random_from_alphabet("0123456789", count);
}

std::string random_code(size_t count) {
  return random_from_alphabet("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", count);
}

std::string random_uuid() {
  ensure_sodium();
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string sha256_hex(std::string_view text) {
  ensure_sodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
  ensure_sodium();
  // Lengths are compared first, and only inputs of equal length reach sodium_memcmp, whose running
  // time does not depend on where the bytes differ.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hash_password(std::string_view password) {
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verify_password(std::string_view password, const std::string& stored_hash) {
  ensure_sodium();
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace tovu::auth
