#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/router.hpp"

namespace tovu::http {

struct UpgradedConnection;  // http/upgraded_connection.hpp

// Takes over a connection whose upgrade request (a WebSocket handshake) named the route's path
// pattern, such as "/app/{key}"; `request.path_params` holds the pattern's parameters. The
// handler answers the upgrade itself and owns the socket from then on.
using UpgradeHandler = std::function<void(Request& request, UpgradedConnection&& connection)>;

struct UpgradeRoute {
  std::string pattern;
  UpgradeHandler handler;
};

struct ServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 8787;  // 0 picks a free port
  unsigned threads = 4;
  // Threads for heavy routes (password hashing) and how many requests may wait for them.
  unsigned worker_threads = 2;
  size_t worker_queue_limit = 64;
  size_t body_limit = 32 * 1024 * 1024;
  // The request line and header fields together, and likewise a chunked body's trailer.
  uint32_t header_limit = 16 * 1024;
  // Open connections, upgraded ones included; see connection_ceiling().
  size_t max_connections = 1000;
  std::chrono::seconds request_timeout{30};
  std::optional<std::filesystem::path> web_root;
  std::vector<std::string> allowed_origins;
  std::vector<UpgradeRoute> upgrades;
};

// The HTTP/1.1 server: keep-alive connections, header, body, time and connection limits, strict
// message framing (RFC 9112), CORS, the contract's failure answers, an access log without query
// strings (they may carry codes and tokens), the built web client for every path outside /api,
// and upgrade requests on the upgrade routes handed over to their handlers. Whatever goes wrong
// on one connection ends that connection only.
class Server {
 public:
  Server(ServerOptions options, Router router);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Bound when the constructor returns.
  uint16_t port() const;
  // Serves until stop() or SIGINT/SIGTERM.
  void run();
  // Safe from any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovu::http
