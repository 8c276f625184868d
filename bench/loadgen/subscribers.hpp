#pragma once

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "endpoint.hpp"

namespace tovu::loadgen {

// Called for every benchmark event a subscriber receives: the event's sequence number, the
// steady-clock nanoseconds at which it was published and which of the servers delivered it.
using DeliveryHandler =
    std::function<void(uint64_t seq, int64_t published_ns, size_t server_index)>;

// WebSocket clients speaking the Pusher protocol, all on one event loop: each connects, waits for
// pusher:connection_established, subscribes to one public channel and answers pings. Sockets are
// spread over `servers` in turn.
class Subscribers {
 public:
  Subscribers(boost::asio::io_context& io, std::vector<Endpoint> servers, std::string app_key,
              std::string channel, size_t count, DeliveryHandler on_delivery);
  ~Subscribers();
  Subscribers(const Subscribers&) = delete;
  Subscribers& operator=(const Subscribers&) = delete;

  // Opens and subscribes every socket, a bounded number at a time; `ready` runs once all are
  // subscribed, `failed` (once) when one of them could not be.
  void open(std::function<void()> ready, std::function<void(const std::string&)> failed);
  // Sockets closed by the server or the network after they had subscribed.
  size_t lost() const { return lost_; }
  size_t count() const { return count_; }
  void close();

 private:
  struct Socket;
  void open_next();
  void start(Socket& socket);
  void read(Socket& socket);
  void on_message(Socket& socket, std::string_view text);
  void send(Socket& socket, std::string text);
  void write_next(Socket& socket);
  void fail(const std::string& why);

  boost::asio::io_context& io_;
  std::vector<Endpoint> servers_;
  std::string app_key_;
  std::string channel_;
  size_t count_;
  DeliveryHandler on_delivery_;
  std::vector<std::unique_ptr<Socket>> sockets_;
  size_t started_ = 0;
  size_t opening_ = 0;
  size_t subscribed_ = 0;
  size_t lost_ = 0;
  bool closing_ = false;
  bool failed_ = false;
  std::function<void()> ready_;
  std::function<void(const std::string&)> on_failure_;
};

}  // namespace tovu::loadgen
