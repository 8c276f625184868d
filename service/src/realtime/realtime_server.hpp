#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "http/router.hpp"
#include "http/server.hpp"
#include "realtime/broker.hpp"
#include "realtime/events_api.hpp"
#include "realtime/publisher.hpp"
#include "realtime/socket_hub.hpp"

namespace tovu::realtime {

struct RealtimeOptions {
  std::string app_id;
  std::string app_key;
  std::string app_secret;
  std::chrono::seconds activity_timeout{120};
  // How long a pinged client may take to answer; at most 30 s, never above the activity timeout.
  std::chrono::seconds pong_timeout{30};
  unsigned threads = 2;
};

// The realtime server: the WebSocket endpoint /app/{key}, the events API, the publishing seam
// for domain code and the application's signing key for channel authorisation.
class RealtimeServer final : public Publisher {
 public:
  explicit RealtimeServer(RealtimeOptions options,
                          std::unique_ptr<Broker> broker = std::make_unique<InProcessBroker>());
  // Closes the broker first: its deliveries go to the hub.
  ~RealtimeServer() override;
  RealtimeServer(const RealtimeServer&) = delete;
  RealtimeServer& operator=(const RealtimeServer&) = delete;

  // The events API under /apps/{app_id}.
  void register_routes(http::Router& router);
  // The WebSocket endpoint, for the HTTP server's upgrade routes.
  http::UpgradeRoute websocket_route();

  void publish(const std::vector<std::string>& channels, std::string_view event,
               const nlohmann::json& payload, std::string_view except_socket_id = {}) override;
  void publish_personal(const std::vector<std::string>& channels, std::string_view event,
                        const std::vector<std::pair<std::string, nlohmann::json>>& payloads,
                        std::string_view except_socket_id = {}) override;
  void end_subscriptions(const std::vector<std::string>& channels,
                         const std::optional<std::vector<std::string>>& user_ids) override;

  // The `auth` value that lets `socket_id` join `channel` (with `channel_data` for presence).
  std::string authorise(std::string_view socket_id, std::string_view channel,
                        std::string_view channel_data = {}) const;

  const RealtimeOptions& options() const { return options_; }
  size_t connection_count() const { return hub_.connection_count(); }

 private:
  RealtimeOptions options_;
  std::unique_ptr<Broker> broker_;
  SocketHub hub_;
  EventsApiConfig events_api_;
};

}  // namespace tovu::realtime
