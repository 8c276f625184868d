/*
 * Wires a broker, a connection hub and the HTTP events API together, and turns each publish,
 * personal publish or end-of-subscription call into an Envelope for the broker. The broker hands
 * envelopes back through the delivery callback to the hub, which reaches the connections. An empty
 * channel list makes each of these calls do nothing.
 */
#include "realtime/realtime_server.hpp"

#include "realtime/signature.hpp"

namespace tovu::realtime {

namespace {

// An event's data as the protocol carries it: the payload's JSON text, as a JSON string.
std::string quoted_data(const nlohmann::json& payload) {
  // Example: the payload {"a":1} becomes the text "{\"a\":1}".
  const std::string data = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json(data).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HubOptions hub_options(const RealtimeOptions& options) {
  HubOptions hub;
  hub.session.app_key = options.app_key;
  hub.session.app_secret = options.app_secret;
  hub.session.activity_timeout = options.activity_timeout;
  // The pong timeout is capped by the activity timeout. A threads value of 0 still gives one
  // shard.
  hub.pong_timeout = std::min(options.pong_timeout, options.activity_timeout);
  hub.shards = std::max(1u, options.threads);
  return hub;
}

}  // namespace

// hub_ is built from options_ and *broker_, so both must already be initialised when it is
// constructed.
RealtimeServer::RealtimeServer(RealtimeOptions options, std::unique_ptr<Broker> broker)
    : options_(std::move(options)),
      broker_(std::move(broker)),
      hub_(hub_options(options_), *broker_),
      events_api_{options_.app_id, options_.app_key, options_.app_secret} {
  // Set once hub_ exists, because the callback forwards into it.
  broker_->set_delivery([this](const Envelope& envelope) { hub_.deliver(envelope); });
}

RealtimeServer::~RealtimeServer() {
  // The destructor body runs before the members are destroyed, so hub_ is still alive while the
  // broker closes.
  broker_->close();
}

void RealtimeServer::register_routes(http::Router& router) {
  register_events_api(router, events_api_, *broker_);
}

http::UpgradeRoute RealtimeServer::websocket_route() {
  return {"/app/{key}", hub_.upgrade_handler()};
}

void RealtimeServer::publish(const std::vector<std::string>& channels, std::string_view event,
                             const nlohmann::json& payload, std::string_view except_socket_id) {
  if (channels.empty())
    return;
  broker_->publish(
      {channels, std::string(event), quoted_data(payload), std::string(except_socket_id), {}});
}

void RealtimeServer::publish_personal(
    const std::vector<std::string>& channels, std::string_view event,
    const std::vector<std::pair<std::string, nlohmann::json>>& payloads,
    std::string_view except_socket_id) {
  if (channels.empty() || payloads.empty())
    return;
  Envelope envelope{channels, std::string(event), {}, std::string(except_socket_id), {}};
  // A repeated user id keeps its last payload.
  for (const auto& [user_id, payload] : payloads)
    envelope.data_by_user[user_id] = quoted_data(payload);
  broker_->publish(envelope);
}

void RealtimeServer::end_subscriptions(const std::vector<std::string>& channels,
                                       const std::optional<std::vector<std::string>>& user_ids) {
  // An empty user list ends nothing. No list at all ends every subscription to the channels.
  if (channels.empty() || (user_ids && user_ids->empty()))
    return;
  // An envelope that ends subscriptions carries no event and no data.
  Envelope envelope{channels, {}, {}, {}, {}};
  envelope.ends_subscriptions = true;
  if (user_ids)
    envelope.ending_users = *user_ids;
  broker_->publish(envelope);
}

std::string RealtimeServer::authorise(std::string_view socket_id, std::string_view channel,
                                      std::string_view channel_data) const {
  return channel_auth(options_.app_key, options_.app_secret, socket_id, channel, channel_data);
}

}  // namespace tovu::realtime
