#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tovu::testing {

// A Pusher-protocol client on a real WebSocket (Boost.Beast) to the service's /app/{key}, for
// tests that need realtime connections in C++. Messages are read only while a call waits for
// one, on the calling thread; those not asked for yet wait in order.
class RealtimeClient {
 public:
  // Connects and waits for the greeting with the socket id.
  explicit RealtimeClient(const std::string& base_url);
  ~RealtimeClient();
  RealtimeClient(const RealtimeClient&) = delete;
  RealtimeClient& operator=(const RealtimeClient&) = delete;

  const std::string& socket_id() const { return socket_id_; }

  void send(const nlohmann::json& message);
  // Subscribes and returns the subscription's data (the presence roster on presence
  // channels). Private and presence channels are signed with the service's `secret`. Throws
  // when the service refuses or does not answer.
  nlohmann::json subscribe(const std::string& channel, const std::string& secret = {},
                           const nlohmann::json& channel_data = nullptr);
  // The first message not taken yet with this event (and channel, when given), its `data`
  // decoded when it came as a JSON string; nothing when none came within `wait`.
  std::optional<nlohmann::json> next(const std::string& event,
                                     std::chrono::milliseconds wait = std::chrono::seconds(20),
                                     const std::string& channel = {});

 private:
  struct Socket;
  std::unique_ptr<Socket> socket_;
  std::deque<nlohmann::json> inbox_;
  std::string socket_id_;
};

// The service's realtime secret, from its data directory.
std::string realtime_secret(const std::filesystem::path& data_dir);

}  // namespace tovu::testing
