/*
 * Opens a fixed number of Pusher-protocol WebSocket subscribers on one io_context and reports each
 * benchmark event they receive. open() creates every Socket up front, then open_next() starts at
 * most kOpeningAtOnce of them. Each socket goes through start() (TCP connect, then handshake),
 * read() and on_message(), and only its subscription_succeeded reply frees a slot for the next
 * socket. Replies go through send() and write_next(), which keep one write in flight per socket.
 * fail() stops further opening, and close() sets closing_ so the errors it causes count as neither
 * failures nor losses.
 */
#include "subscribers.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>

#include "event_payload.hpp"

namespace tovu::loadgen {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Sockets handshaking at once: enough to open 1,000 quickly without overflowing the servers'
// accept queues.
constexpr size_t kOpeningAtOnce = 64;

}  // namespace

// Held by unique_ptr in sockets_, so its address stays fixed while async handlers capture it by
// reference.
struct Subscribers::Socket {
  Socket(asio::io_context& io, size_t server_index) : ws(io), server_index(server_index) {}

  // A plain socket under the WebSocket layer: no per-read timer, as the load wants it cheap.
  websocket::stream<tcp::socket> ws;
  // Set at creation to i % servers_.size(): with 1,000 sockets and 3 servers, indices 0, 1 and 2
  // get 334, 333 and 333 sockets.
  size_t server_index;
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;
  // True while an async_write is pending, since a WebSocket stream allows only one at a time.
  bool writing = false;
  bool subscribed = false;
  bool open = false;
};

Subscribers::Subscribers(asio::io_context& io, std::vector<Endpoint> servers, std::string app_key,
                         std::string channel, size_t count, DeliveryHandler on_delivery)
    : io_(io),
      servers_(std::move(servers)),
      app_key_(std::move(app_key)),
      channel_(std::move(channel)),
      count_(count),
      on_delivery_(std::move(on_delivery)) {}

Subscribers::~Subscribers() = default;

void Subscribers::open(std::function<void()> ready,
                       std::function<void(const std::string&)> failed) {
  ready_ = std::move(ready);
  on_failure_ = std::move(failed);
  sockets_.reserve(count_);
  for (size_t i = 0; i < count_; ++i)
    sockets_.push_back(std::make_unique<Socket>(io_, i % servers_.size()));
  open_next();
}

void Subscribers::open_next() {
  // opening_ counts sockets started but not yet subscribed, so at most 64 are connecting,
  // handshaking or awaiting their subscription at once.
  while (!failed_ && opening_ < kOpeningAtOnce && started_ < sockets_.size()) {
    ++opening_;
    start(*sockets_[started_++]);
  }
}

void Subscribers::start(Socket& socket) {
  const Endpoint& server = servers_[socket.server_index];
  // make_address does no name lookup, so the host must be a literal IP address.
  const tcp::endpoint address(asio::ip::make_address(server.host), server.port);
  socket.ws.next_layer().async_connect(address, [this, &socket, &server](beast::error_code ec) {
    if (ec)
      return fail("connecting to " + server.text() + ": " + ec.message());
    socket.ws.next_layer().set_option(tcp::no_delay(true));
    socket.ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    const std::string target = "/app/" + app_key_ + "?protocol=7&client=js&version=8.4.0";
    socket.ws.async_handshake(
        server.text(), target, [this, &socket, &server](beast::error_code ec) {
          if (ec)
            return fail("WebSocket handshake with " + server.text() + ": " + ec.message());
          socket.open = true;
          read(socket);
        });
  });
}

void Subscribers::read(Socket& socket) {
  socket.ws.async_read(socket.buffer, [this, &socket](beast::error_code ec, size_t) {
    if (ec) {
      socket.open = false;
      if (closing_)
        return;
      // A socket dropped before subscribing fails the whole open, because subscribed_ could then
      // never reach the socket count.
      if (!socket.subscribed)
        return fail("a subscriber's socket closed before it subscribed: " + ec.message());
      // After subscription, a dropped socket is only counted and is not reopened.
      ++lost_;
      return;
    }
    const auto data = socket.buffer.data();
    on_message(socket, std::string_view(static_cast<const char*>(data.data()), data.size()));
    // The whole buffer is emptied after each message, so the next read starts clean.
    socket.buffer.consume(socket.buffer.size());
    read(socket);
  });
}

void Subscribers::on_message(Socket& socket, std::string_view text) {
  // Benchmark events are nearly every message: look for them first.
  if (auto stamp = read_stamp(text)) {
    on_delivery_(stamp->seq, stamp->published_ns, socket.server_index);
    return;
  }
  if (text.find("\"pusher:connection_established\"") != std::string_view::npos) {
    send(socket, R"({"event":"pusher:subscribe","data":{"channel":")" + channel_ + R"("}})");
  } else if (text.find("\"pusher_internal:subscription_succeeded\"") != std::string_view::npos) {
    // A repeated subscription_succeeded must not count the socket twice or release a second
    // opening slot.
    if (socket.subscribed)
      return;
    socket.subscribed = true;
    --opening_;
    ++subscribed_;
    // Each subscription starts the next waiting socket until the last one, which runs ready_
    // instead.
    if (subscribed_ == sockets_.size())
      ready_();
    else
      open_next();
  } else if (text.find("\"pusher:ping\"") != std::string_view::npos) {
    send(socket, R"({"event":"pusher:pong","data":{}})");
  } else if (text.find("\"pusher:error\"") != std::string_view::npos && !socket.subscribed) {
    fail("the server refused a subscriber: " + std::string(text));
  }
}

void Subscribers::send(Socket& socket, std::string text) {
  socket.outbox.push_back(std::move(text));
  // Starts the write chain only when none is running; a running chain picks the new message up
  // from outbox.
  if (!socket.writing)
    write_next(socket);
}

void Subscribers::write_next(Socket& socket) {
  if (socket.outbox.empty() || !socket.open) {
    socket.writing = false;
    return;
  }
  socket.writing = true;
  socket.ws.async_write(asio::buffer(socket.outbox.front()),
                        [this, &socket](beast::error_code ec, size_t) {
                          socket.outbox.pop_front();
                          if (ec) {
                            socket.writing = false;
                            return;  // the read side sees the closed socket and counts it
                          }
                          write_next(socket);
                        });
}

void Subscribers::fail(const std::string& why) {
  // on_failure_ runs at most once, and never once close() has begun.
  if (failed_ || closing_)
    return;
  failed_ = true;
  on_failure_(why);
}

void Subscribers::close() {
  closing_ = true;
  for (auto& socket : sockets_) {
    beast::error_code ignored;
    // Closing the TCP layer makes pending reads end with an error that read() ignores because
    // closing_ is set; no WebSocket close handshake is sent.
    socket->ws.next_layer().close(ignored);
  }
}

}  // namespace tovu::loadgen
