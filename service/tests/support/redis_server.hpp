#pragma once

#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "redis/reply.hpp"

namespace tovu::testing {

// A throwaway redis-server on a free loopback port, keeping nothing on disk. It can be stopped
// and started again on the same port (an outage); the destructor kills it.
class RedisServer {
 public:
  RedisServer();
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  std::string url() const;
  uint16_t port() const { return port_; }
  // Stops the server (SIGKILL: clients see the connection drop) and waits for it to go.
  void stop();
  // Starts it again on the same port, empty, and waits until it answers.
  void start();
  // One command on a connection of its own.
  redis::Reply run(const std::vector<std::string>& command) const;

  // The Redis that `./tovu test` provides (TOVU_TEST_REDIS_URL), for tests that need any Redis
  // and keep their keys apart; nothing when the variable is unset.
  static std::optional<std::string> shared_url();

 private:
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::filesystem::path dir_;
};

}  // namespace tovu::testing
