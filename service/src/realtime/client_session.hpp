#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "realtime/broker.hpp"
#include "realtime/channel_name.hpp"

namespace tovu::realtime {

struct SessionConfig {
  std::string app_key;
  std::string app_secret;
  std::chrono::seconds activity_timeout{120};
  size_t max_event_payload = 10 * 1024;
  unsigned client_events_per_second = 10;
};

// What the protocol may ask of the connection it runs on.
class SessionPort {
 public:
  virtual ~SessionPort() = default;
  // One message to this connection.
  virtual void send(std::string text) = 0;
  // Start or stop receiving a channel's events on this connection.
  virtual void listen(const std::string& channel) = 0;
  virtual void stop_listening(const std::string& channel) = 0;
  // Ends the connection with a close frame.
  virtual void close(uint16_t code, std::string_view reason) = 0;
};

// The protocol of one client connection, transport aside: subscriptions with their signatures,
// presence membership, client events and their rate limit, pings. Runs on its connection's
// strand; the broker it shares (events and presence membership) is safe from any thread.
class ClientSession {
 public:
  ClientSession(const SessionConfig& config, std::string socket_id, SessionPort& port,
                Broker& broker);
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  const std::string& socket_id() const { return socket_id_; }

  // Greets the client with its socket id.
  void open();
  // One text message from the client.
  void on_text(std::string_view text, std::chrono::steady_clock::time_point now);
  // The connection is gone: leaves every channel (presence members are announced as removed).
  void on_closed();

  size_t subscription_count() const { return subscriptions_.size(); }

  // The user a subscription was signed for: the `user_id` of its channel data (presence
  // channels, and private channels authorised by the service); nothing when the connection is
  // not on the channel or its signature named no one.
  const std::string* signed_user(const std::string& channel) const;
  // Ends a subscription from the server's side, as when its user lost access: the channel's
  // events stop, and the same authorisation is refused if the client offers it again (a new
  // one, which the service gives only to people with access, is accepted).
  void end_subscription(const std::string& channel);

 private:
  struct Subscription {
    ChannelKind kind = ChannelKind::public_channel;
    std::string user_id;  // who the signature named, if anyone
    std::string auth;
  };

  void subscribe(const nlohmann::json& data);
  void unsubscribe(const nlohmann::json& data);
  void client_event(const std::string& event, const nlohmann::json& message,
                    std::chrono::steady_clock::time_point now);
  bool take_client_event_token(std::chrono::steady_clock::time_point now);
  void leave(const std::string& channel, const Subscription& subscription);
  void refuse_subscription(const std::string& channel, std::string_view type, std::string_view text,
                           int status, std::optional<int> error_code = std::nullopt);

  const SessionConfig& config_;
  std::string socket_id_;
  SessionPort& port_;
  Broker& broker_;
  std::unordered_map<std::string, Subscription> subscriptions_;
  // Authorisations whose subscriptions the server ended, as "CHANNEL\nAUTH".
  std::unordered_set<std::string> ended_;
  std::chrono::steady_clock::time_point window_start_{};
  unsigned events_in_window_ = 0;
  bool closed_ = false;
};

}  // namespace tovu::realtime
