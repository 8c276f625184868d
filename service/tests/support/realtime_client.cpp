/*
 * Implements the Pusher client over Beast. The constructor connects, handshakes on /app/ with the
 * default key, arms the first read, and waits for connection_established to learn the socket id.
 * Socket::read_into keeps one async read pending and pushes parsed objects onto inbox_. The
 * io_context runs only inside send and next, so messages arrive only while a call is waiting.
 * subscribe sends pusher:subscribe, signed with realtime::channel_auth when a secret is given,
 * then polls next for a refusal or a success on that channel.
 */
#include <utility>

#include "realtime_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <fstream>
#include <stdexcept>

#include "realtime/signature.hpp"
#include "settings.hpp"

namespace tovu::testing {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using Json = nlohmann::json;
using tcp = asio::ip::tcp;

// One read is always pending; the io_context runs only inside the client's calls.
struct RealtimeClient::Socket {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  boost::beast::flat_buffer buffer;
  bool closed = false;

  void read_into(std::deque<Json>& inbox) {
    // The handler holds inbox by reference. RealtimeClient owns both the deque and the Socket, so
    // the deque is there whenever the handler runs.
    ws.async_read(buffer, [this, &inbox](boost::system::error_code error, size_t) {
      if (error) {
        closed = true;
        return;
      }
      // Parses with exceptions off, so text that is not JSON becomes a discarded value and is
      // dropped by the is_object check.
      Json message = Json::parse(boost::beast::buffers_to_string(buffer.data()), nullptr, false);
      buffer.consume(buffer.size());
      if (message.is_object()) {
        // data usually arrives as a JSON string. It is replaced by its decoded value when it
        // parses and is otherwise left as the string.
        if (auto data = message.find("data"); data != message.end() && data->is_string()) {
          Json decoded = Json::parse(data->get<std::string>(), nullptr, false);
          if (!decoded.is_discarded())
            *data = std::move(decoded);
        }
        inbox.push_back(std::move(message));
      }
      // Re-arming after each message keeps one read pending. On an error no read is armed and
      // closed stays set, which makes next return nothing at once.
      read_into(inbox);
    });
  }
};

RealtimeClient::RealtimeClient(const std::string& base_url) : socket_(std::make_unique<Socket>()) {
  // base_url: "http://127.0.0.1:PORT"
  const std::string host_port = base_url.substr(base_url.find("//") + 2);
  const size_t colon = host_port.rfind(':');
  tcp::resolver resolver(socket_->io);
  asio::connect(socket_->ws.next_layer(),
                resolver.resolve(host_port.substr(0, colon), host_port.substr(colon + 1)));
  socket_->ws.handshake(host_port, std::string("/app/") + kDefaultRealtimeKey +
                                       "?protocol=7&client=tovu-tests&version=1");
  socket_->read_into(inbox_);
  auto greeting = next("pusher:connection_established");
  if (!greeting)
    throw std::runtime_error("no greeting from the realtime server");
  socket_id_ = (*greeting)["data"]["socket_id"].get<std::string>();
}

RealtimeClient::~RealtimeClient() {
  boost::system::error_code ignored;
  // Closes the TCP socket directly, without a WebSocket close handshake.
  socket_->ws.next_layer().close(ignored);
}

void RealtimeClient::send(const Json& message) {
  const std::string text = message.dump();
  bool written = false;
  boost::system::error_code failure;
  socket_->ws.async_write(asio::buffer(text), [&](boost::system::error_code error, size_t) {
    written = true;
    failure = error;
  });
  // Runs handlers one at a time until the write's own handler has run, and reads that complete
  // meanwhile land in inbox_. If run_one returns 0, no work is left, and written stays false,
  // which is reported below.
  while (!written && socket_->io.run_one() > 0) {
  }
  if (failure || !written)
    throw std::runtime_error("cannot write to the realtime server: " + failure.message());
}

Json RealtimeClient::subscribe(const std::string& channel, const std::string& secret,
                               const Json& channel_data) {
  Json data = {{"channel", channel}};
  if (!secret.empty()) {
    // The same text is signed and sent as channel_data, so the signature covers exactly what the
    // server receives.
    const std::string channel_text = channel_data.is_null() ? "" : channel_data.dump();
    data["auth"] =
        realtime::channel_auth(kDefaultRealtimeKey, secret, socket_id_, channel, channel_text);
    if (!channel_text.empty())
      data["channel_data"] = channel_text;
  }
  send({{"event", "pusher:subscribe"}, {"data", data}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // A zero wait only searches inbox_ for a refusal. The success check then runs the io_context
    // for up to 100 ms, and this repeats until the 20 s deadline.
    if (auto refused = next("pusher:subscription_error", std::chrono::milliseconds(0), channel))
      throw std::runtime_error("subscription refused: " + refused->dump());
    if (auto succeeded =
            next("pusher_internal:subscription_succeeded", std::chrono::milliseconds(100), channel))
      return (*succeeded)["data"];
  }
  throw std::runtime_error("no answer to the subscription to " + channel);
}

std::optional<Json> RealtimeClient::next(const std::string& event, std::chrono::milliseconds wait,
                                         const std::string& channel) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    for (auto message = inbox_.begin(); message != inbox_.end(); ++message) {
      // value() with a default lets messages that lack an event or channel field be skipped
      // without throwing.
      if (message->value("event", "") == event &&
          (channel.empty() || message->value("channel", "") == channel)) {
        Json found = std::move(*message);
        inbox_.erase(message);
        return found;
      }
    }
    if (socket_->closed || std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    // Runs at most one handler or returns at the deadline, after which the loop searches the inbox
    // again.
    socket_->io.run_one_until(deadline);
  }
}

std::string realtime_secret(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / "realtime-secret");
  std::string secret;
  // Only the file's first line is read. A missing file or an empty first line throws.
  std::getline(in, secret);
  if (secret.empty())
    throw std::runtime_error("no realtime secret in " + data_dir.string());
  return secret;
}

}  // namespace tovu::testing
