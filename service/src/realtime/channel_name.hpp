#pragma once

#include <string_view>

namespace tovu::realtime {

enum class ChannelKind { public_channel, private_channel, presence_channel, encrypted_channel };

inline constexpr size_t kMaxChannelNameLength = 200;
inline constexpr size_t kMaxEventNameLength = 200;

// "private-encrypted-" is told apart from "private-": this server does not carry end-to-end
// encrypted channels and refuses them.
ChannelKind channel_kind(std::string_view channel);
bool needs_authorisation(std::string_view channel);

// Letters, digits and _ - = @ , . ; up to the length limit.
bool is_valid_channel_name(std::string_view channel);
bool is_valid_event_name(std::string_view event);
// "digits.digits", as this server hands out.
bool is_valid_socket_id(std::string_view socket_id);

}  // namespace tovu::realtime
