#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/message.hpp"

namespace tovu::realtime {

// The seam through which domain handlers announce changes. Call it after the transaction has
// committed, leaving out the requester's own connection (see requester_socket_id).
class Publisher {
 public:
  virtual ~Publisher() = default;
  // Sends `event` with `payload` (serialised once) to every connection subscribed to one of
  // `channels`, except the one whose socket id is `except_socket_id`. Safe from any thread.
  virtual void publish(const std::vector<std::string>& channels, std::string_view event,
                       const nlohmann::json& payload, std::string_view except_socket_id = {}) = 0;
};

// The caller's realtime connection from X-Socket-ID when it is well-formed, else empty.
std::string requester_socket_id(const http::Request& request);

}  // namespace tovu::realtime
