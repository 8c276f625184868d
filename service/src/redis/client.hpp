#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "redis/backoff.hpp"
#include "redis/connection.hpp"
#include "redis/outage_log.hpp"
#include "redis/script.hpp"

namespace tovu::redis {

// Commands to Redis from any thread, over one connection made when first needed and made again
// after a failure. While Redis is out of reach every call answers nothing at once, and a new
// connection is tried only after a backoff, so callers fall back without waiting on each call.
class Client {
 public:
  Client(Endpoint endpoint, OutageLog& outage);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The reply (an error reply included), or nothing when Redis is out of reach.
  std::optional<Reply> run(const Command& command);
  // Several commands sent at once; their replies in order.
  std::optional<std::vector<Reply>> run_all(const std::vector<Command>& commands);
  std::optional<Reply> eval(const Script& script, const std::vector<std::string>& keys,
                            const std::vector<std::string>& args);

 private:
  template <typename Work>
  auto with_connection(Work work) -> std::optional<decltype(work(std::declval<Connection&>()))>;

  Endpoint endpoint_;
  OutageLog& outage_;
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;  // guarded by mutex_
  Backoff backoff_;                         // guarded by mutex_
};

// How long connecting, and each read or write, may take before Redis counts as out of reach.
inline constexpr std::chrono::milliseconds kRedisTimeout{2000};

}  // namespace tovu::redis
