#pragma once

#include <string>
#include <string_view>

namespace tovu::realtime {

// Lower-case hex HMAC-SHA256 of `message` under `secret`.
std::string hmac_sha256_hex(std::string_view secret, std::string_view message);
// Lower-case hex MD5, as the events API's body_md5 wants it.
std::string md5_hex(std::string_view data);
// Compares secrets and signatures without leaking where they differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);

// What a private channel's authorisation signs: "socket_id:channel"; a presence channel adds
// ":channel_data".
std::string channel_string_to_sign(std::string_view socket_id, std::string_view channel,
                                   std::string_view channel_data = {});
// The `auth` value of a subscription: "key:" + hex signature.
std::string channel_auth(std::string_view key, std::string_view secret, std::string_view socket_id,
                         std::string_view channel, std::string_view channel_data = {});

}  // namespace tovu::realtime
