#pragma once

#include <chrono>
#include <memory>

#include "http/message.hpp"
#include "http/server.hpp"
#include "realtime/broker.hpp"
#include "realtime/client_session.hpp"

namespace tovu::http {
struct UpgradedConnection;
}

namespace tovu::realtime {

struct HubOptions {
  SessionConfig session;
  // How long a pinged connection may stay silent before it is closed with 4201.
  std::chrono::seconds pong_timeout{30};
  // Largest WebSocket message a client may send; beyond it the connection closes with 1009.
  size_t max_message_bytes = 32 * 1024;
  // Bytes a connection may have waiting to be written; a consumer that falls further behind is
  // closed with 4100 and reconnects later.
  size_t max_queued_bytes = 1024 * 1024;
  // Groups of connections, each served on its own strand of the server's io_context; one per
  // server thread.
  unsigned shards = 2;
};

// The WebSocket side of the realtime server: takes over handshakes on /app/{key}, runs each
// connection's protocol and writes published events to the subscribers on this instance.
// Each published event is encoded once per channel into a WebSocket frame that all its
// subscribers share; each shard walks its own subscriber lists on its own strand, so fan-out
// takes no locks. Must outlive the HTTP server that hands it connections.
class SocketHub {
 public:
  SocketHub(HubOptions options, Broker& broker);
  ~SocketHub();
  SocketHub(const SocketHub&) = delete;
  SocketHub& operator=(const SocketHub&) = delete;

  // Takes over a handshake on "/app/{key}".
  void accept(http::Request& request, http::UpgradedConnection&& connection);
  // accept() as the HTTP server's upgrade handler.
  http::UpgradeHandler upgrade_handler();
  // Writes an event to this instance's subscribers; the broker calls it. Safe from any thread
  // while the server runs.
  void deliver(const Envelope& envelope);

  size_t connection_count() const;

  struct Impl;  // shared with the connections of socket_hub.cpp

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovu::realtime
