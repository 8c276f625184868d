/*
 * Renders the protocol's server messages as JSON text. Channel events are assembled by hand in
 * channel_event so that data already encoded as JSON can be inserted without parsing it again.
 * quote turns every other inserted piece into a JSON string.
 */
#include "realtime/protocol_messages.hpp"

namespace tovu::realtime::message {

namespace {

// Invalid UTF-8 is replaced instead of making dump throw.
std::string quote(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string connection_established(std::string_view socket_id, long activity_timeout_seconds) {
  const nlohmann::json data = {{"socket_id", socket_id},
                               {"activity_timeout", activity_timeout_seconds}};
  // data is dumped first, so it travels as a string that holds JSON.
  return nlohmann::json{{"event", "pusher:connection_established"}, {"data", data.dump()}}.dump();
}

std::string error(std::optional<int> code, std::string_view text) {
  // code stays null unless one is given.
  nlohmann::json data = {{"code", nullptr}, {"message", text}};
  if (code)
    data["code"] = *code;
  // Here data is a nested object, not a quoted string.
  return nlohmann::json{{"event", "pusher:error"}, {"data", std::move(data)}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ping() {
  return R"({"event":"pusher:ping","data":{}})";
}

std::string pong() {
  return R"({"event":"pusher:pong","data":{}})";
}

std::string subscription_succeeded(std::string_view channel, const nlohmann::json& data) {
  // Dumped and then quoted, so the client receives data as a string.
  return channel_event(channel, "pusher_internal:subscription_succeeded", quote(data.dump()));
}

std::string subscription_error(std::string_view channel, std::string_view type,
                               std::string_view text, int status, std::optional<int> code) {
  nlohmann::json data = {{"type", type}, {"error", text}, {"status", status}};
  if (code)
    data["code"] = *code;
  // Error data is inserted as a raw object, not quoted.
  return channel_event(channel, "pusher:subscription_error", data.dump());
}

std::string channel_event(std::string_view channel, std::string_view event,
                          std::string_view data_json, std::string_view user_id) {
  std::string text;
  // The extra 48 covers the fixed keys and quotes. Escapes can exceed it, which only costs a
  // reallocation.
  text.reserve(channel.size() + event.size() + data_json.size() + user_id.size() + 48);
  text.append(R"({"event":)").append(quote(event));
  text.append(R"(,"channel":)").append(quote(channel));
  // data_json is appended without any check, so the caller must pass valid JSON text.
  text.append(R"(,"data":)").append(data_json);
  if (!user_id.empty())
    text.append(R"(,"user_id":)").append(quote(user_id));
  text.push_back('}');
  return text;
}

}  // namespace tovu::realtime::message
