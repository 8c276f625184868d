/*
 * Classifies channel names by prefix and checks the form of channel names, event names and socket
 * ids.
 */
#include "realtime/channel_name.hpp"

#include <algorithm>

namespace tovu::realtime {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_channel_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-' ||
         c == '=' || c == '@' || c == ',' || c == '.' || c == ';';
}

}  // namespace

ChannelKind channel_kind(std::string_view channel) {
  // This test must come before the "private-" test, which every encrypted name also passes.
  if (channel.starts_with("private-encrypted-"))
    return ChannelKind::encrypted_channel;
  if (channel.starts_with("private-"))
    return ChannelKind::private_channel;
  if (channel.starts_with("presence-"))
    return ChannelKind::presence_channel;
  return ChannelKind::public_channel;
}

// Encrypted names count as needing authorisation, so they are never handled as public.
bool needs_authorisation(std::string_view channel) {
  return channel_kind(channel) != ChannelKind::public_channel;
}

bool is_valid_channel_name(std::string_view channel) {
  return !channel.empty() && channel.size() <= kMaxChannelNameLength &&
         std::all_of(channel.begin(), channel.end(), is_channel_char);
}

// Only length is checked; any characters are accepted.
bool is_valid_event_name(std::string_view event) {
  return !event.empty() && event.size() <= kMaxEventNameLength;
}

bool is_valid_socket_id(std::string_view socket_id) {
  // One dot with digits on both sides: "1234.56" passes; ".56", "1234." and "12.3.4" fail, the
  // last because its second part holds a dot.
  const size_t dot = socket_id.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == socket_id.size() ||
      socket_id.size() > 41)
    return false;
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), is_digit);
  };
  return digits(socket_id.substr(0, dot)) && digits(socket_id.substr(dot + 1));
}

}  // namespace tovu::realtime
