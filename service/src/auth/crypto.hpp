#pragma once

#include <string>
#include <string_view>

namespace tovu::auth {

// Random text for bearer tokens and link secrets: `bytes` random bytes, URL-safe Base64.
std::string random_token(size_t bytes = 32);
// Six decimal digits (e-mail verification codes).
std::string random_digits(size_t count);
// Upper-case letters and digits without look-alikes (reset and recovery codes).
std::string random_code(size_t count);
// A random (version 4) UUID in its usual text form.
std::string random_uuid();
std::string sha256_hex(std::string_view text);
bool constant_time_equals(std::string_view a, std::string_view b);

// Argon2id through libsodium.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view password, const std::string& stored_hash);

}  // namespace tovu::auth
