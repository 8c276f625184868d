#pragma once

#include <map>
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
  // Personal events: when not empty, only subscriptions signed for one of these users get the
  // event, each with its user's data (JSON text as in data_json, which is then unused).
  std::map<std::string, std::string> data_by_user;
  // Not an event but the end of subscriptions to `channels`: those signed for `ending_users`,
  // or every one when that is empty.
  bool ends_subscriptions = false;
  std::vector<std::string> ending_users;
};

}  // namespace tovu::realtime
