/*
 * Reads the requester's socket id from X-Socket-ID, or gives empty text when the header is absent
 * or malformed.
 */
#include "realtime/publisher.hpp"

#include "realtime/channel_name.hpp"

namespace tovu::realtime {

std::string requester_socket_id(const http::Request& request) {
  auto header = request.header("X-Socket-ID");
  if (!header || !is_valid_socket_id(*header))
    return {};
  return std::string(*header);
}

}  // namespace tovu::realtime
