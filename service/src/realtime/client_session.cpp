/*
 * Runs the protocol for one socket. Each text message is parsed, dispatched by event name and
 * answered through the port. Subscriptions are kept per channel, and presence changes and client
 * events go through the broker so other instances see them. A private or presence subscription is
 * accepted only with a valid signature over socket id, channel and channel data. An authorisation
 * withdrawn by end_subscription stays refused for this socket. After on_closed every message is
 * ignored and each channel has been left once.
 */
#include "realtime/client_session.hpp"

#include "http/bounded_json.hpp"
#include "realtime/protocol_messages.hpp"
#include "realtime/signature.hpp"

namespace tovu::realtime {

namespace {

using Json = nlohmann::json;

// Some clients send `data` as a JSON-encoded string instead of an object.
Json data_object(const Json& message) {
  // No data gives an empty object, and a string is parsed as JSON, with an unparseable one also
  // giving an empty object. Other values pass as they are, and string_field reads nothing from a
  // non-object.
  auto data = message.find("data");
  if (data == message.end())
    return Json::object();
  if (data->is_string()) {
    Json parsed = http::parse_bounded_json(data->get_ref<const std::string&>()).value;
    return parsed.is_null() ? Json::object() : parsed;
  }
  return *data;
}

std::string string_field(const Json& object, const char* name) {
  if (!object.is_object())
    return {};
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A presence user id may come as a number; it is carried as text.
std::string user_id_text(const Json& value) {
  if (value.is_string())
    return value.get<std::string>();
  if (value.is_number_integer())
    return value.dump();
  return {};
}

// The protocol's data is a string of JSON text: the member object is dumped into a JSON string,
// which the caller dumps again for the envelope.
Json quoted(const Json& value) {
  return Json(value.dump());
}

}  // namespace

ClientSession::ClientSession(const SessionConfig& config, std::string socket_id, SessionPort& port,
                             Broker& broker)
    : config_(config), socket_id_(std::move(socket_id)), port_(port), broker_(broker) {}

void ClientSession::open() {
  port_.send(message::connection_established(socket_id_, config_.activity_timeout.count()));
}

void ClientSession::on_text(std::string_view text, std::chrono::steady_clock::time_point now) {
  if (closed_)
    return;
  const Json message = http::parse_bounded_json(text).value;
  if (!message.is_object())
    return port_.send(message::error(std::nullopt, "Invalid JSON message"));
  const std::string event = string_field(message, "event");
  if (event.empty())
    return port_.send(message::error(std::nullopt, "A message needs an event name"));
  if (event == "pusher:ping")
    return port_.send(message::pong());
  if (event == "pusher:pong")
    return;  // the connection already counted it as activity
  if (event == "pusher:subscribe")
    return subscribe(data_object(message));
  if (event == "pusher:unsubscribe")
    return unsubscribe(data_object(message));
  if (event.starts_with("client-"))
    return client_event(event, message, now);
  // The event name is cut to 64 characters in the reply.
  port_.send(message::error(std::nullopt, "Unsupported event " + event.substr(0, 64)));
}

void ClientSession::refuse_subscription(const std::string& channel, std::string_view type,
                                        std::string_view text, int status,
                                        std::optional<int> error_code) {
  port_.send(message::subscription_error(channel, type, text, status, error_code));
}

void ClientSession::subscribe(const Json& data) {
  const std::string channel = string_field(data, "channel");
  if (!is_valid_channel_name(channel))
    return port_.send(message::error(std::nullopt, "Invalid channel name"));
  const ChannelKind kind = channel_kind(channel);
  if (kind == ChannelKind::encrypted_channel)
    return refuse_subscription(channel, "UnsupportedChannel",
                               "Encrypted channels are not supported", 400);

  std::string user_id;
  std::string auth;
  Json user_info;
  if (kind != ChannelKind::public_channel) {
    auth = string_field(data, "auth");
    // Presence channels always carry channel data; private channels do when the service signed
    // them for a user (/broadcasting/auth), and the signature covers it.
    const std::string channel_data = string_field(data, "channel_data");
    // channel_data is signed as sent, so it must be byte for byte the text /broadcasting/auth
    // returned; a plain private channel signs an empty string.
    const std::string expected =
        channel_auth(config_.app_key, config_.app_secret, socket_id_, channel, channel_data);
    if (!equal_in_constant_time(auth, expected)) {
      return refuse_subscription(channel, "AuthError",
                                 "Invalid signature for socket " + socket_id_ + " on " + channel,
                                 401, code::kUnauthorised);
    }
    // Withdrawn authorisations are keyed by channel and auth text. A fresh authorisation carries a
    // new nonce and so a new signature, which passes.
    if (ended_.contains(channel + "\n" + auth)) {
      return refuse_subscription(channel, "AuthError",
                                 "This authorisation was withdrawn: authorise again", 403,
                                 code::kUnauthorised);
    }
    if (kind == ChannelKind::presence_channel || !channel_data.empty()) {
      const Json parsed = http::parse_bounded_json(channel_data).value;
      if (!parsed.is_object() || !parsed.contains("user_id"))
        return refuse_subscription(channel, "AuthError", "channel_data needs a user_id", 400);
      user_id = user_id_text(parsed["user_id"]);
      // Ids over 128 characters, or of a type user_id_text cannot read, are refused.
      if (user_id.empty() || user_id.size() > 128)
        return refuse_subscription(channel, "AuthError", "Invalid user_id", 400);
      if (kind == ChannelKind::presence_channel)
        user_info = parsed.value("user_info", Json());
    }
  }

  // The first subscription's user and auth are kept, and a repeated presence subscription does not
  // join again.
  if (auto existing = subscriptions_.find(channel); existing != subscriptions_.end()) {
    // Subscribing again changes nothing; the client is told it is subscribed.
    Json again = Json::object();
    if (kind == ChannelKind::presence_channel)
      again["presence"] = broker_.presence_roster(channel);
    return port_.send(message::subscription_succeeded(channel, again));
  }

  // Listening starts before the presence join, and member_added is published tagged with this
  // socket's id.
  subscriptions_.emplace(channel, Subscription{kind, user_id, std::move(auth)});
  port_.listen(channel);
  Json succeeded = Json::object();
  if (kind == ChannelKind::presence_channel) {
    auto joined = broker_.join_presence(channel, user_id, user_info);
    succeeded["presence"] = std::move(joined.roster);
    // first is true only when the user had no connection on the channel on any instance, so a
    // second tab joins silently.
    if (joined.first) {
      const Json member = {{"user_id", user_id}, {"user_info", user_info}};
      broker_.publish(
          {{channel}, "pusher_internal:member_added", quoted(member).dump(), socket_id_, {}});
    }
  }
  port_.send(message::subscription_succeeded(channel, succeeded));
}

void ClientSession::unsubscribe(const Json& data) {
  const std::string channel = string_field(data, "channel");
  auto found = subscriptions_.find(channel);
  if (found == subscriptions_.end())
    return;  // unsubscribing from a channel one is not on is harmless
  // The subscription is copied before erase, which would otherwise leave the reference dangling.
  const Subscription subscription = found->second;
  subscriptions_.erase(found);
  leave(channel, subscription);
}

// Null for channels not subscribed or without a signed user; the pointer lives in the map and
// stays valid until the subscription is removed.
const std::string* ClientSession::signed_user(const std::string& channel) const {
  auto found = subscriptions_.find(channel);
  if (found == subscriptions_.end() || found->second.user_id.empty())
    return nullptr;
  return &found->second.user_id;
}

void ClientSession::end_subscription(const std::string& channel) {
  auto found = subscriptions_.find(channel);
  if (found == subscriptions_.end())
    return;
  const Subscription subscription = found->second;
  subscriptions_.erase(found);
  // Nothing is sent to the client here; a later subscribe with the same auth gets 403.
  ended_.insert(channel + "\n" + subscription.auth);
  leave(channel, subscription);
}

void ClientSession::leave(const std::string& channel, const Subscription& subscription) {
  port_.stop_listening(channel);
  // member_removed is published only when the broker reports the user's last connection on the
  // channel anywhere.
  if (subscription.kind == ChannelKind::presence_channel &&
      broker_.leave_presence(channel, subscription.user_id)) {
    const Json member = {{"user_id", subscription.user_id}};
    broker_.publish(
        {{channel}, "pusher_internal:member_removed", quoted(member).dump(), socket_id_, {}});
  }
}

bool ClientSession::take_client_event_token(std::chrono::steady_clock::time_point now) {
  // Fixed one-second windows: with a limit of 10, events from 0.0 to 0.9 s pass, an eleventh at
  // 0.95 s is refused, and one at 1.0 s opens a new window. Refused events still count.
  if (now - window_start_ >= std::chrono::seconds(1)) {
    window_start_ = now;
    events_in_window_ = 0;
  }
  return ++events_in_window_ <= config_.client_events_per_second;
}

void ClientSession::client_event(const std::string& event, const Json& message,
                                 std::chrono::steady_clock::time_point now) {
  const std::string channel = string_field(message, "channel");
  auto found = subscriptions_.find(channel);
  if (found == subscriptions_.end()) {
    return port_.send(
        message::error(std::nullopt, "Client event rejected: not subscribed to the channel"));
  }
  const Subscription& subscription = found->second;
  if (subscription.kind != ChannelKind::private_channel &&
      subscription.kind != ChannelKind::presence_channel) {
    return port_.send(message::error(
        std::nullopt, "Client events are only allowed on private and presence channels"));
  }
  if (!is_valid_event_name(event))
    return port_.send(message::error(std::nullopt, "Invalid event name"));
  if (!take_client_event_token(now)) {
    return port_.send(message::error(code::kClientEventRateLimit,
                                     "Client event rejected: more than " +
                                         std::to_string(config_.client_events_per_second) +
                                         " per second"));
  }
  auto data = message.find("data");
  // The size limit applies to the dumped data exactly as the client sent it, with a missing data
  // counting as {}.
  std::string data_json = data == message.end() ? "{}" : data->dump();
  if (data_json.size() > config_.max_event_payload)
    return port_.send(message::error(std::nullopt, "Client event rejected: payload over 10 KB"));
  // The user id travels only on presence channels and is empty otherwise.
  broker_.publish(
      {{channel},
       event,
       std::move(data_json),
       socket_id_,
       subscription.kind == ChannelKind::presence_channel ? subscription.user_id : std::string()});
}

void ClientSession::on_closed() {
  if (closed_)
    return;
  closed_ = true;
  // The subscriptions are moved out and the member cleared before leaving, so the member ends
  // empty whatever the moved-from state.
  auto subscriptions = std::move(subscriptions_);
  subscriptions_.clear();
  for (const auto& [channel, subscription] : subscriptions)
    leave(channel, subscription);
}

}  // namespace tovu::realtime
