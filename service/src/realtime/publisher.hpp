#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  // Sends `event` to chosen users only: each (user id, payload) pair goes, on each of
  // `channels`, to the subscriptions signed for that user and to no one else. One message
  // however many users.
  virtual void publish_personal(const std::vector<std::string>& channels, std::string_view event,
                                const std::vector<std::pair<std::string, nlohmann::json>>& payloads,
                                std::string_view except_socket_id = {}) = 0;
  // Ends the subscriptions to `channels` signed for `user_ids`, or every subscription to them
  // without a list, on every instance, after what was published before.
  virtual void end_subscriptions(const std::vector<std::string>& channels,
                                 const std::optional<std::vector<std::string>>& user_ids) = 0;
};

// The caller's realtime connection from X-Socket-ID when it is well-formed, else empty.
std::string requester_socket_id(const http::Request& request);

}  // namespace tovu::realtime
