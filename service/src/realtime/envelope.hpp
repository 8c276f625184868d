#pragma once

#include <string>
#include <vector>

namespace tovu::realtime {

// One event on its way to the subscribers of some channels.
struct Envelope {
  std::vector<std::string> channels;
  std::string event;
  // The JSON text of the message's "data" field: a quoted JSON string for events published by
  // the service, the sender's value for client events.
  std::string data_json;
  // The connection left out (the requester's socket); empty when nobody is.
  std::string except_socket_id;
  // Set for client events on presence channels: who sent it.
  std::string user_id;
};

}  // namespace tovu::realtime
