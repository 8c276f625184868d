/*
 * Parses minisign public keys and verifies detached minisign signatures with libsodium. Both
 * inputs go through minisign_text, which accepts the file text or its Base64, then through
 * lines_of and from_base64 to get fixed-size binary lines. Verification checks the algorithm tag,
 * the key id and the Ed25519 signature over the data or its BLAKE2b-512 hash. It then checks the
 * global signature over the trusted comment and stops at the first failure with its reason.
 */
#include "plugins/minisign_verifier.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tovu::plugins {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kSignatureBytes = crypto_sign_BYTES;        // 64
constexpr std::size_t kHashBytes = crypto_generichash_BYTES_MAX;  // 64: BLAKE2b-512

bool sodium_ready() {
  // libsodium is initialised once per process, and the static keeps the result for later calls.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict Base64 (the standard alphabet, with padding); surrounding whitespace is ignored.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Three bytes per four input characters, plus three, is enough room for any decoded result.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (newline == std::string_view::npos) {
      break;
    }
    text.remove_prefix(newline + 1);
  }
  // Trailing empty lines are dropped but inner ones kept: "a\r\nb\n\n" gives ["a", "b"].
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

// The text itself when it starts like a minisign file, else the text its Base64 decodes to.
std::optional<std::string> minisign_text(std::string_view text) {
  if (text.starts_with(kUntrustedPrefix)) {
    return std::string(text);
  }
  const auto decoded = from_base64(text);
  if (!decoded) {
    return std::nullopt;
  }
  std::string out(decoded->begin(), decoded->end());
  // A decoded text is accepted only when it too begins with the untrusted comment.
  if (!std::string_view(out).starts_with(kUntrustedPrefix)) {
    return std::nullopt;
  }
  return out;
}

bool ed25519_valid(const std::uint8_t* signature, const std::uint8_t* message, std::size_t length,
                   const MinisignPublicKey& key) {
  return crypto_sign_verify_detached(signature, message, length, key.key.data()) == 0;
}

}  // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  const auto file = minisign_text(text);
  if (!file) {
    return std::nullopt;
  }
  const auto lines = lines_of(*file);
  if (lines.size() != 2) {
    return std::nullopt;
  }
  const auto raw = from_base64(lines[1]);
  // The key line must decode to 42 bytes: the two-byte tag "Ed", the 8-byte id and the 32-byte
  // key.
  if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || (*raw)[0] != 'E' ||
      (*raw)[1] != 'd') {
    return std::nullopt;
  }
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, kKeyIdBytes, key.key_id.begin());
  std::copy_n(raw->begin() + 2 + kKeyIdBytes, key.key.size(), key.key.begin());
  return key;
}

std::optional<std::string> verify_minisign(std::string_view data, std::string_view signature,
                                           const MinisignPublicKey& key) {
  if (!sodium_ready()) {
    return "signature check unavailable: the crypto library did not start";
  }
  const auto file = minisign_text(signature);
  if (!file) {
    return "signature is not a minisign signature (text or Base64 of it)";
  }
  const auto lines = lines_of(*file);
  // The four lines are the untrusted comment, the signature line, the trusted comment and the
  // global signature.
  if (lines.size() != 4 || !lines[2].starts_with(kTrustedPrefix)) {
    return "signature file is malformed: expected four lines with a trusted comment";
  }
  const auto sig = from_base64(lines[1]);
  // The signature line must decode to 74 bytes: a two-byte tag, an 8-byte key id and a 64-byte
  // signature.
  if (!sig || sig->size() != 2 + kKeyIdBytes + kSignatureBytes) {
    return "signature line is malformed";
  }
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  const bool plain = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !plain) {
    return "signature uses an unknown algorithm";
  }
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig->begin() + 2)) {
    return "signature was made with another key (key id mismatch)";
  }
  const std::uint8_t* signature_bytes = sig->data() + 2 + kKeyIdBytes;

  bool valid = false;
  if (prehashed) {
    std::array<std::uint8_t, kHashBytes> hash{};
    // An unkeyed 64-byte BLAKE2b hash; this digest, not the data, is what an "ED" signature signs.
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    valid = ed25519_valid(signature_bytes, hash.data(), hash.size(), key);
  } else {
    valid = ed25519_valid(signature_bytes, reinterpret_cast<const std::uint8_t*>(data.data()),
                          data.size(), key);
  }
  if (!valid) {
    return "signature verification failed: the package does not match its signature";
  }

  // The global signature covers the signature and the trusted comment, so neither can be swapped.
  const auto global = from_base64(lines[3]);
  if (!global || global->size() != kSignatureBytes) {
    return "signature's global signature is malformed";
  }
  const std::string_view comment = lines[2].substr(kTrustedPrefix.size());
  // The signed message is the 64 signature bytes followed by the comment text after "trusted
  // comment: ", so a comment "v1" gives 66 bytes.
  std::vector<std::uint8_t> signed_comment(signature_bytes, signature_bytes + kSignatureBytes);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!ed25519_valid(global->data(), signed_comment.data(), signed_comment.size(), key)) {
    return "signature verification failed: the trusted comment does not match its signature";
  }
  return std::nullopt;
}

}  // namespace tovu::plugins
