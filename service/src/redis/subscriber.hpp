#pragma once

#include <functional>
#include <string>
#include <thread>

#include "redis/backoff.hpp"
#include "redis/endpoint.hpp"
#include "redis/outage_log.hpp"

namespace tovu::redis {

// Listens to one pub/sub channel on a thread of its own. A lost connection is made again with
// a backoff and the channel subscribed again; a server that stops answering pings counts as
// lost. `on_subscribed` runs (on that thread) after every subscription, the first included, so
// the owner can restore what the server may have forgotten.
class Subscriber {
 public:
  using OnMessage = std::function<void(const std::string& payload)>;
  using OnSubscribed = std::function<void()>;

  Subscriber(Endpoint endpoint, OutageLog& outage, std::string channel, OnMessage on_message,
             OnSubscribed on_subscribed);
  // Stops the thread; no callback runs afterwards.
  ~Subscriber();
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

 private:
  void run(std::stop_token stop);
  // One connection's life: subscribes and hands on messages until stopped or the connection
  // fails (ConnectionError).
  void listen(std::stop_token stop, Backoff& backoff);
  // Waits until the descriptor is readable, the wake-up is signalled or `timeout` passes;
  // true when the descriptor is readable.
  bool wait_readable(int descriptor, std::chrono::milliseconds timeout);

  Endpoint endpoint_;
  OutageLog& outage_;
  std::string channel_;
  OnMessage on_message_;
  OnSubscribed on_subscribed_;
  int wake_fd_ = -1;
  std::jthread thread_;
};

}  // namespace tovu::redis
