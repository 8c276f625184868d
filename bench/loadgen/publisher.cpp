/*
 * Sends signed POST requests to one server over at most max_connections keep-alive HTTP
 * connections, queueing requests while every connection is busy. Each connection carries one
 * request at a time: send signs and builds the message and connects if needed, write sends it and
 * reads the answer, and finish reports the result and gives the connection the next queued
 * request. unanswered_ counts requests from post until their finish, which LoadRun reads to know
 * when a phase's requests are done.
 */
#include "publisher.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>

#include "events_signature.hpp"

namespace tovu::loadgen {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// One request at a time per connection: done belongs to the current request, connected says the
// socket can be reused and busy that a request holds it.
struct Publisher::Connection {
  explicit Connection(asio::io_context& io) : stream(io) {}

  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::response<http::string_body> response;
  Done done;
  bool connected = false;
  bool busy = false;
};

Publisher::Publisher(asio::io_context& io, Endpoint server, App app, size_t max_connections)
    : io_(io),
      server_(std::move(server)),
      app_(std::move(app)),
      max_connections_(max_connections) {}

Publisher::~Publisher() = default;

void Publisher::trigger(std::string body, Done done) {
  post("/apps/" + app_.id + "/events", std::move(body), std::move(done));
}

void Publisher::trigger_batch(std::string body, Done done) {
  post("/apps/" + app_.id + "/batch_events", std::move(body), std::move(done));
}

void Publisher::post(std::string path, std::string body, Done done) {
  ++unanswered_;
  Request request{std::move(path), std::move(body), std::move(done)};
  // Uses the first idle connection, else opens a new one up to the limit, and only then queues.
  for (auto& connection : connections_) {
    if (!connection->busy)
      return send(*connection, std::move(request));
  }
  if (connections_.size() < max_connections_) {
    connections_.push_back(std::make_unique<Connection>(io_));
    return send(*connections_.back(), std::move(request));
  }
  waiting_.push_back(std::move(request));
}

void Publisher::send(Connection& connection, Request request) {
  connection.busy = true;
  connection.done = std::move(request.done);
  auto& message = connection.request;
  // Cleared so no header of the previous request carries over.
  message = {};
  message.method(http::verb::post);
  // Signed when sent, so a queued request's auth_timestamp is the moment it leaves, not when it
  // was posted.
  message.target(signed_target(request.path, request.body, app_.key, app_.secret,
                               std::chrono::system_clock::now()));
  message.version(11);
  message.set(http::field::host, server_.text());
  message.set(http::field::content_type, "application/json");
  message.keep_alive(true);
  message.body() = std::move(request.body);
  message.prepare_payload();
  if (connection.connected)
    return write(connection);
  const tcp::endpoint address(asio::ip::make_address(server_.host), server_.port);
  connection.stream.async_connect(address, [this, &connection](beast::error_code ec) {
    if (ec)
      return finish(connection, false);
    connection.stream.socket().set_option(tcp::no_delay(true));
    connection.connected = true;
    write(connection);
  });
}

void Publisher::write(Connection& connection) {
  http::async_write(
      connection.stream, connection.request, [this, &connection](beast::error_code ec, size_t) {
        if (ec)
          return finish(connection, false);
        connection.response = {};
        http::async_read(connection.stream, connection.buffer, connection.response,
                         [this, &connection](beast::error_code ec, size_t) {
                           if (ec)
                             return finish(connection, false);
                           // A response that asks to close marks the connection, and finish then
                           // closes it even on success.
                           if (!connection.response.keep_alive())
                             connection.connected = false;
                           finish(connection, connection.response.result() == http::status::ok);
                         });
      });
}

void Publisher::finish(Connection& connection, bool ok) {
  if (!ok || !connection.connected) {
    // A failed or closing connection is not reused: the next request opens a new one.
    beast::error_code ignored;
    connection.stream.socket().close(ignored);
    connection.connected = false;
    connection.buffer.clear();
  }
  --unanswered_;
  connection.busy = false;
  // Moved out first, because sending the next request on this connection overwrites
  // connection.done.
  auto done = std::move(connection.done);
  if (!waiting_.empty()) {
    Request next = std::move(waiting_.front());
    waiting_.pop_front();
    send(connection, std::move(next));
  }
  // The caller's callback runs last, after the connection's state is updated; in LoadRun it may
  // post again.
  done(ok);
}

void Publisher::close() {
  for (auto& connection : connections_) {
    beast::error_code ignored;
    connection->stream.socket().close(ignored);
  }
}

}  // namespace tovu::loadgen
