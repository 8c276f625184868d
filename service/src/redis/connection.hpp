#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "redis/endpoint.hpp"
#include "redis/reply.hpp"

struct redisContext;

namespace tovu::redis {

// The connection failed or was lost; the connection cannot be used again.
class ConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Command = std::vector<std::string>;

// One blocking connection to Redis (hiredis), logged in and on its database. Not thread-safe;
// a ConnectionError leaves it unusable, and the owner makes a new one.
class Connection {
 public:
  // Connects within `timeout`; afterwards each read and write waits at most `timeout`.
  Connection(const Endpoint& endpoint, std::chrono::milliseconds timeout);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Reply run(const Command& command);
  // Sends every command at once and reads their replies in order.
  std::vector<Reply> run_all(const std::vector<Command>& commands);

  // For connections driven by poll(): queue a command and write what is queued.
  void send(const Command& command);
  // The socket, to wait for replies on.
  int descriptor() const;
  // Reads what the socket has and returns the complete replies it held.
  std::vector<Reply> read_available();

 private:
  [[noreturn]] void fail(const char* doing);
  void append(const Command& command);
  Reply next_reply();

  struct Free {
    void operator()(redisContext* context) const;
  };
  std::unique_ptr<redisContext, Free> context_;
};

}  // namespace tovu::redis
