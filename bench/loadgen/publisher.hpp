#pragma once

#include <boost/asio/io_context.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "endpoint.hpp"

namespace tovu::loadgen {

// Signed POSTs to the Pusher HTTP events API over a pool of keep-alive connections; a request
// waits for a free connection when `max_connections` are busy.
class Publisher {
 public:
  struct App {
    std::string id;
    std::string key;
    std::string secret;
  };
  using Done = std::function<void(bool answered_ok)>;

  Publisher(boost::asio::io_context& io, Endpoint server, App app, size_t max_connections);
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // POST /apps/{id}/events with one event's JSON body.
  void trigger(std::string body, Done done);
  // POST /apps/{id}/batch_events with {"batch": [...]}.
  void trigger_batch(std::string body, Done done);
  // Requests sent or waiting that have no answer yet.
  size_t unanswered() const { return unanswered_; }
  void close();

 private:
  struct Connection;
  struct Request {
    std::string path;
    std::string body;
    Done done;
  };
  void post(std::string path, std::string body, Done done);
  void send(Connection& connection, Request request);
  void write(Connection& connection);
  void finish(Connection& connection, bool ok);

  boost::asio::io_context& io_;
  Endpoint server_;
  App app_;
  size_t max_connections_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::deque<Request> waiting_;
  size_t unanswered_ = 0;
};

}  // namespace tovu::loadgen
