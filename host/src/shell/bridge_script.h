#pragma once

#include <string>
#include <string_view>

namespace tovu::shell {

// Name of the script message channel the bridge posts to.
inline constexpr std::string_view kBridgeChannel = "tovu";

// The page side of the bridge, injected at document start into the top frame of the host's own
// pages: defines `window.__TOVU_HOST__` with `invoke`, `listen` and `ready`, holding the
// per-launch `token` in a closure that no other frame can read.
std::string bridge_script(std::string_view token);

// The script the host evaluates in the page to hand it one event.
std::string event_delivery_script(std::string_view event_json, std::string_view payload_json);

}  // namespace tovu::shell
