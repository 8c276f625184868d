#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::plugins {

// An Ed25519 public key in the minisign format: "Ed", an 8-byte key id, the 32-byte key.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key from its two-line text ("untrusted comment: ...", then the Base64 key line)
// or from the Base64 of that text. Nothing when it is neither.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// Checks a detached minisign signature of `data`: the signature itself, over the data ("Ed") or
// over its BLAKE2b-512 hash ("ED"), made by the key with `key`'s id, and the global signature
// that binds the trusted comment to it. `signature` is the signature file's text or the Base64 of
// it. Answers nothing when everything verifies, else why not (a text beginning "signature").
std::optional<std::string> verify_minisign(std::string_view data, std::string_view signature,
                                           const MinisignPublicKey& key);

}  // namespace tovu::plugins
