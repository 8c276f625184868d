#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovu::realtime {

// The JSON texts of the protocol's server messages.
namespace message {

std::string connection_established(std::string_view socket_id, long activity_timeout_seconds);
std::string error(std::optional<int> code, std::string_view text);
std::string ping();
std::string pong();
// `data` is sent as a JSON-encoded string, as the protocol wants for these events.
std::string subscription_succeeded(std::string_view channel, const nlohmann::json& data);
std::string subscription_error(std::string_view channel, std::string_view type,
                               std::string_view text, int status,
                               std::optional<int> code = std::nullopt);
// An event on a channel; `data_json` is inserted as is.
std::string channel_event(std::string_view channel, std::string_view event,
                          std::string_view data_json, std::string_view user_id = {});

}  // namespace message

// Protocol error codes sent in pusher:error and as close codes.
namespace code {
inline constexpr int kUnknownAppKey = 4001;
inline constexpr int kUnsupportedProtocol = 4007;
inline constexpr int kUnauthorised = 4009;
inline constexpr int kOverCapacity = 4100;
inline constexpr int kClosingForRestart = 4200;
inline constexpr int kPongTimeout = 4201;
inline constexpr int kClientEventRateLimit = 4301;
}  // namespace code

}  // namespace tovu::realtime
