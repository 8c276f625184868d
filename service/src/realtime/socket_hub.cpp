#include <utility>

#include "realtime/socket_hub.hpp"

#include <spdlog/spdlog.h>
#include <array>
#include <atomic>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <charconv>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "http/upgraded_connection.hpp"
#include "realtime/protocol_messages.hpp"
#include "realtime/websocket_codec.hpp"

namespace tovu::realtime {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::io_context::executor_type>;
using Clock = std::chrono::steady_clock;
using FramePtr = std::shared_ptr<const std::string>;

namespace {

class Connection;

// The reason sent with a close for a client's fault.
std::string_view close_reason(uint16_t code) {
  if (code == ws::kCloseTooBig)
    return "Message too big";
  if (code == ws::kCloseInvalidPayload)
    return "Text is not valid UTF-8";
  return "Protocol error";
}

// What the shards do with one envelope. An event goes out encoded once per channel, shared by
// every shard; a personal event is encoded by each shard for the users it serves; an ending
// takes subscriptions away.
struct Delivery {
  enum class Kind { event, personal_event, ending };
  Kind kind = Kind::event;
  std::vector<std::pair<std::string, FramePtr>> frames;  // events
  std::shared_ptr<const Envelope> envelope;              // personal events and endings
  std::unordered_set<std::string> ending_users;          // endings; empty: everyone
  uint64_t except_serial = 0;                            // 0: nobody is left out
};

// A group of connections served on one strand. Deliveries wait in an inbox; one strand task
// takes all that have arrived, queues their frames on the subscribers and then writes each
// subscriber once, so that events published close together leave in one write per socket.
struct Shard {
  explicit Shard(asio::io_context& io) : strand(asio::make_strand(io)) {}

  // From any thread.
  void submit(std::shared_ptr<const Delivery> delivery);

  Strand strand;
  // Touched only on the strand.
  std::unordered_map<std::string, std::vector<Connection*>> channels;
  std::unordered_set<std::shared_ptr<Connection>> connections;
  // While a drain runs, connections with new frames wait here to be written once at its end.
  bool draining = false;
  std::vector<std::shared_ptr<Connection>> to_flush;
  // Connections read one at a time on the strand, so they share one buffer.
  std::array<char, 64 * 1024> read_buffer{};

 private:
  void drain();
  void deliver(const Delivery& delivery);
  void deliver_personal(const Delivery& delivery);
  void end_subscriptions(const Delivery& delivery);

  std::mutex inbox_mutex_;
  std::vector<std::shared_ptr<const Delivery>> inbox_;  // guarded by inbox_mutex_
  bool drain_posted_ = false;                           // guarded by inbox_mutex_
  std::vector<std::shared_ptr<const Delivery>> batch_;  // strand only
};

// The shards live with the io_context as one of its services, so that they go away when it
// shuts down, before the sockets' reactor does.
class ShardSet final : public asio::execution_context::service {
 public:
  using key_type = ShardSet;
  static inline asio::execution_context::id id;

  explicit ShardSet(asio::execution_context& context) : service(context) {}

  std::once_flag created;
  std::vector<std::unique_ptr<Shard>> shards;
  std::function<void()> on_shutdown;

 private:
  void shutdown() override {
    if (on_shutdown)
      on_shutdown();
    for (auto& shard : shards) {
      shard->channels.clear();
      shard->connections.clear();
    }
  }
};

}  // namespace

struct SocketHub::Impl {
  Impl(HubOptions options, Broker& broker)
      : options(std::move(options)), broker(broker), serial_prefix(broker.instance_id()) {}

  std::string socket_id(uint64_t serial) const {
    return std::to_string(serial_prefix) + "." + std::to_string(serial);
  }
  // The serial of a socket id this instance handed out, else 0.
  uint64_t serial_of(std::string_view socket_id) const {
    const size_t dot = socket_id.find('.');
    if (dot == std::string_view::npos)
      return 0;
    uint32_t prefix = 0;
    uint64_t serial = 0;
    auto head = std::from_chars(socket_id.data(), socket_id.data() + dot, prefix);
    auto tail =
        std::from_chars(socket_id.data() + dot + 1, socket_id.data() + socket_id.size(), serial);
    if (head.ec != std::errc() || tail.ec != std::errc() ||
        tail.ptr != socket_id.data() + socket_id.size() || prefix != serial_prefix)
      return 0;
    return serial;
  }

  HubOptions options;
  Broker& broker;
  // Unique among the instances that share the broker, so that a socket id names one connection.
  uint32_t serial_prefix = 0;
  std::atomic<uint64_t> next_serial{1};
  std::atomic<size_t> next_shard{0};
  std::atomic<size_t> connections{0};
  std::atomic<ShardSet*> shard_set{nullptr};
};

namespace {

class Connection final : public std::enable_shared_from_this<Connection>, private SessionPort {
 public:
  Connection(SocketHub::Impl& hub, Shard& shard, tcp::socket socket, http::ConnectionSlot slot,
             uint64_t serial)
      : hub_(hub),
        shard_(shard),
        socket_(std::move(socket)),
        slot_(std::move(slot)),
        timer_(shard.strand),
        serial_(serial),
        assembler_(hub.options.max_message_bytes),
        session_(hub.options.session, hub.socket_id(serial), *this, hub.broker) {
    ++hub_.connections;
  }
  ~Connection() override { --hub_.connections; }

  uint64_t serial() const { return serial_; }
  const std::string* signed_user(const std::string& channel) const {
    return session_.signed_user(channel);
  }
  // On the strand, outside any walk over the channel's subscribers.
  void end_subscription(const std::string& channel) { session_.end_subscription(channel); }

  // On the strand: answers the handshake, greets or refuses the client, starts reading.
  void start(std::string handshake_answer, std::string buffered,
             std::optional<std::pair<int, std::string>> refusal) {
    boost::system::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    socket_.non_blocking(true, ignored);
    enqueue(std::make_shared<const std::string>(std::move(handshake_answer)));
    last_activity_ = Clock::now();
    if (refusal) {
      send(message::error(refusal->first, refusal->second));
      begin_close(static_cast<uint16_t>(refusal->first), refusal->second);
    } else {
      session_.open();
      arm_timer(hub_.options.session.activity_timeout);
    }
    if (!buffered.empty())
      consume(buffered);
    if (!finished_)
      wait_readable();
  }

  // On the strand: one shared frame for this subscriber.
  void enqueue(FramePtr frame) {
    if (closing_)
      return;
    if (queued_bytes_ + frame->size() > hub_.options.max_queued_bytes) {
      return begin_close(static_cast<uint16_t>(code::kOverCapacity),
                         "Over capacity: the connection cannot keep up", true);
    }
    queued_bytes_ += frame->size();
    outbox_.push_back(std::move(frame));
    request_flush();
  }

  // Writes the queued frames now, or at the end of the shard's drain when one is running.
  void request_flush() {
    if (!shard_.draining)
      return flush();
    if (!flush_requested_) {
      flush_requested_ = true;
      shard_.to_flush.push_back(shared_from_this());
    }
  }

  // Writes as much as the socket takes without blocking; the rest waits for it to drain. A
  // failed write ends the connection from a fresh strand task, never from inside the caller.
  void flush() {
    flush_requested_ = false;
    if (write_waiting_ || finished_)
      return;
    while (!outbox_.empty()) {
      buffers_.clear();
      for (size_t i = 0; i < outbox_.size() && buffers_.size() < 64; ++i) {
        const std::string& frame = *outbox_[i];
        const size_t skip = i == 0 ? front_offset_ : 0;
        buffers_.emplace_back(frame.data() + skip, frame.size() - skip);
      }
      boost::system::error_code error;
      size_t written = socket_.write_some(buffers_, error);
      if (error == asio::error::would_block || error == asio::error::try_again)
        return wait_writable();
      if (error) {
        outbox_.clear();
        asio::post(shard_.strand, [self = shared_from_this()] { self->finish(); });
        return;
      }
      queued_bytes_ -= std::min(queued_bytes_, written);
      while (written > 0) {
        const size_t left = outbox_.front()->size() - front_offset_;
        if (written < left) {
          front_offset_ += written;
          break;
        }
        written -= left;
        front_offset_ = 0;
        outbox_.pop_front();
      }
    }
    if (closing_) {
      // The close frame is out; the client answers with its own and closes.
      boost::system::error_code ignored;
      socket_.shutdown(tcp::socket::shutdown_send, ignored);
    }
  }

  void wait_writable() {
    write_waiting_ = true;
    socket_.async_wait(tcp::socket::wait_write,
                       asio::bind_executor(shard_.strand, [self = shared_from_this()](
                                                              boost::system::error_code error) {
                         self->write_waiting_ = false;
                         if (error)
                           return self->finish();
                         self->flush();
                       }));
  }

 private:
  // SessionPort
  void send(std::string text) override {
    enqueue(std::make_shared<const std::string>(ws::encode_frame(ws::Opcode::text, text)));
  }
  void listen(const std::string& channel) override { shard_.channels[channel].push_back(this); }
  void stop_listening(const std::string& channel) override {
    auto found = shard_.channels.find(channel);
    if (found == shard_.channels.end())
      return;
    auto& members = found->second;
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i] == this) {
        members[i] = members.back();
        members.pop_back();
        break;
      }
    }
    if (members.empty())
      shard_.channels.erase(found);
  }
  void close(uint16_t code, std::string_view reason) override { begin_close(code, reason); }

  void wait_readable() {
    socket_.async_wait(tcp::socket::wait_read,
                       asio::bind_executor(shard_.strand, [self = shared_from_this()](
                                                              boost::system::error_code error) {
                         self->on_readable(error);
                       }));
  }

  void on_readable(boost::system::error_code error) {
    if (finished_)
      return;
    if (error)
      return finish();
    for (int round = 0; round < 8 && !finished_; ++round) {
      boost::system::error_code read_error;
      const size_t got = socket_.read_some(asio::buffer(shard_.read_buffer), read_error);
      if (read_error == asio::error::would_block || read_error == asio::error::try_again)
        break;
      if (read_error)
        return finish();
      try {
        consume(std::string_view(shard_.read_buffer.data(), got));
      } catch (const std::exception& error) {
        // A fault in handling one client's message ends that client's connection only.
        spdlog::error("realtime connection failed: {}", error.what());
        begin_close(ws::kCloseInternalError, "Internal error");
        break;
      }
      if (got < shard_.read_buffer.size())
        break;
    }
    if (!finished_)
      wait_readable();
  }

  // Decodes what arrived, keeping an incomplete frame for the next read.
  void consume(std::string_view data) {
    last_activity_ = Clock::now();
    ping_outstanding_ = false;
    std::string_view input = data;
    if (!inbox_.empty()) {
      inbox_.append(data);
      input = inbox_;
    }
    size_t offset = 0;
    while (!finished_ && offset < input.size()) {
      auto decoded = ws::decode_frame(input.substr(offset), hub_.options.max_message_bytes);
      if (decoded.status == ws::DecodeResult::Status::need_more)
        break;
      if (decoded.status == ws::DecodeResult::Status::error) {
        begin_close(decoded.close_code, close_reason(decoded.close_code));
        offset = input.size();
        break;
      }
      offset += decoded.consumed;
      on_frame(std::move(decoded.frame));
    }
    if (input.data() == inbox_.data())
      inbox_.erase(0, offset);
    else
      inbox_.assign(input.substr(offset));
  }

  void on_frame(ws::Frame frame) {
    using Kind = ws::MessageAssembler::Message::Kind;
    auto message = assembler_.push(std::move(frame));
    switch (message.kind) {
      case Kind::none:
      case Kind::pong:
        return;
      case Kind::text:
        if (!closing_)
          session_.on_text(message.payload, last_activity_);
        return;
      case Kind::binary:
        return begin_close(ws::kCloseUnsupportedData, "Binary messages are not supported");
      case Kind::ping:
        if (!closing_) {
          enqueue(std::make_shared<const std::string>(
              ws::encode_frame(ws::Opcode::pong, message.payload)));
        }
        return;
      case Kind::close:
        if (closing_)
          return finish();  // the answer to our close
        return begin_close(ws::kCloseNormal, "");
      case Kind::error:
        return begin_close(message.close_code, close_reason(message.close_code));
    }
  }

  void arm_timer(Clock::duration after) {
    const uint64_t generation = ++timer_generation_;
    timer_.expires_after(after);
    timer_.async_wait(asio::bind_executor(
        shard_.strand, [self = shared_from_this(), generation](boost::system::error_code error) {
          if (!error && generation == self->timer_generation_)
            self->on_timer();
        }));
  }

  // Pings a silent client and closes it when no answer follows.
  void on_timer() {
    if (finished_)
      return;
    if (closing_)
      return finish();  // the client never answered our close
    const auto now = Clock::now();
    const auto pong_timeout = hub_.options.pong_timeout;
    if (ping_outstanding_) {
      if (now - ping_sent_ >= pong_timeout) {
        return begin_close(static_cast<uint16_t>(code::kPongTimeout), "Pong reply not received");
      }
      return arm_timer(ping_sent_ + pong_timeout - now);
    }
    const auto idle = now - last_activity_;
    const auto activity_timeout = hub_.options.session.activity_timeout;
    if (idle < activity_timeout)
      return arm_timer(activity_timeout - idle);
    send(message::ping());
    ping_outstanding_ = true;
    ping_sent_ = now;
    arm_timer(pong_timeout);
  }

  // Sends a close frame after what is queued (or, for a consumer that fell behind, after what
  // is being written). The subscriptions end at once, outside any delivery loop that may be
  // running.
  void begin_close(uint16_t code, std::string_view reason, bool drop_queued = false) {
    if (closing_ || finished_)
      return;
    closing_ = true;
    if (drop_queued && outbox_.size() > 1) {
      // Keeps the frame being written, whose start may already be out.
      outbox_.erase(outbox_.begin() + 1, outbox_.end());
      queued_bytes_ = outbox_.front()->size() - front_offset_;
    }
    outbox_.push_back(std::make_shared<const std::string>(ws::encode_close(code, reason)));
    request_flush();
    arm_timer(std::chrono::seconds(5));
    asio::post(shard_.strand, [self = shared_from_this()] { self->session_.on_closed(); });
  }

  void finish() {
    if (finished_)
      return;
    const auto self = shared_from_this();  // the shard's reference goes below
    finished_ = true;
    closing_ = true;
    session_.on_closed();
    ++timer_generation_;
    boost::system::error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
    shard_.connections.erase(self);
  }

  SocketHub::Impl& hub_;
  Shard& shard_;
  tcp::socket socket_;
  http::ConnectionSlot slot_;
  asio::steady_timer timer_;
  uint64_t timer_generation_ = 0;
  uint64_t serial_;
  ws::MessageAssembler assembler_;
  ClientSession session_;
  std::string inbox_;
  std::deque<FramePtr> outbox_;
  size_t front_offset_ = 0;  // bytes of the first frame already written
  std::vector<asio::const_buffer> buffers_;
  size_t queued_bytes_ = 0;
  bool write_waiting_ = false;
  bool flush_requested_ = false;
  bool closing_ = false;
  bool finished_ = false;
  bool ping_outstanding_ = false;
  Clock::time_point last_activity_{};
  Clock::time_point ping_sent_{};
};

void Shard::submit(std::shared_ptr<const Delivery> delivery) {
  bool post = false;
  {
    std::lock_guard lock(inbox_mutex_);
    inbox_.push_back(std::move(delivery));
    post = !std::exchange(drain_posted_, true);
  }
  if (post)
    asio::post(strand, [this] { drain(); });
}

void Shard::drain() {
  {
    std::lock_guard lock(inbox_mutex_);
    batch_.swap(inbox_);
    drain_posted_ = false;
  }
  draining = true;
  for (const auto& delivery : batch_)
    deliver(*delivery);
  batch_.clear();
  draining = false;
  auto flushing = std::move(to_flush);
  to_flush.clear();
  for (const auto& connection : flushing)
    connection->flush();
}

void Shard::deliver(const Delivery& delivery) {
  if (delivery.kind == Delivery::Kind::personal_event)
    return deliver_personal(delivery);
  if (delivery.kind == Delivery::Kind::ending)
    return end_subscriptions(delivery);
  for (const auto& [channel, frame] : delivery.frames) {
    auto found = channels.find(channel);
    if (found == channels.end())
      continue;
    // Enqueueing never changes the list: a connection that falls behind closes later, on the
    // strand, outside this loop.
    for (Connection* connection : found->second) {
      if (connection->serial() != delivery.except_serial)
        connection->enqueue(frame);
    }
  }
}

void Shard::deliver_personal(const Delivery& delivery) {
  const Envelope& envelope = *delivery.envelope;
  // One frame per channel and user, shared by that user's connections on this shard.
  std::unordered_map<std::string, FramePtr> frames;
  for (const auto& channel : envelope.channels) {
    auto found = channels.find(channel);
    if (found == channels.end())
      continue;
    for (Connection* connection : found->second) {
      if (connection->serial() == delivery.except_serial)
        continue;
      const std::string* user = connection->signed_user(channel);
      if (user == nullptr)
        continue;
      auto data = envelope.data_by_user.find(*user);
      if (data == envelope.data_by_user.end())
        continue;
      FramePtr& frame = frames[channel + "\n" + *user];
      if (!frame) {
        frame = std::make_shared<const std::string>(ws::encode_frame(
            ws::Opcode::text, message::channel_event(channel, envelope.event, data->second, {})));
      }
      connection->enqueue(frame);
    }
  }
}

void Shard::end_subscriptions(const Delivery& delivery) {
  for (const auto& channel : delivery.envelope->channels) {
    auto found = channels.find(channel);
    if (found == channels.end())
      continue;
    // Ending a subscription takes the connection off this list: choose first, then end.
    std::vector<Connection*> ending;
    for (Connection* connection : found->second) {
      const std::string* user = connection->signed_user(channel);
      if (delivery.ending_users.empty() ||
          (user != nullptr && delivery.ending_users.contains(*user)))
        ending.push_back(connection);
    }
    for (Connection* connection : ending)
      connection->end_subscription(channel);
  }
}

std::string header_value(const http::Request& request, std::string_view name) {
  auto value = request.header(name);
  return value ? std::string(*value) : std::string();
}

bool asks_for_websocket(const http::Request& request) {
  std::string upgrade = header_value(request, "Upgrade");
  for (char& c : upgrade)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return upgrade == "websocket";
}

// Answers a handshake that cannot go on, then drops the socket.
void refuse_handshake(http::UpgradedConnection connection, int status, std::string_view reason,
                      std::string_view extra_header = {}) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  if (!extra_header.empty())
    text.append(extra_header).append("\r\n");
  text += "Content-Length: 0\r\nConnection: close\r\n\r\n";
  auto state = std::make_shared<std::pair<http::UpgradedConnection, std::string>>(
      std::move(connection), std::move(text));
  asio::async_write(state->first.socket, asio::buffer(state->second),
                    [state](boost::system::error_code, size_t) {
                      boost::system::error_code ignored;
                      state->first.socket.shutdown(tcp::socket::shutdown_both, ignored);
                    });
}

}  // namespace

SocketHub::SocketHub(HubOptions options, Broker& broker)
    : impl_(std::make_unique<Impl>(std::move(options), broker)) {
  if (impl_->options.shards == 0)
    impl_->options.shards = 1;
}

SocketHub::~SocketHub() = default;

size_t SocketHub::connection_count() const {
  return impl_->connections.load();
}

void SocketHub::accept(http::Request& request, http::UpgradedConnection&& connection) {
  const std::string client_key = header_value(request, "Sec-WebSocket-Key");
  if (header_value(request, "Sec-WebSocket-Version") != "13")
    return refuse_handshake(std::move(connection), 426, "Upgrade Required",
                            "Sec-WebSocket-Version: 13");
  if (client_key.empty() || !asks_for_websocket(request))
    return refuse_handshake(std::move(connection), 400, "Bad Request");

  auto& context = asio::query(connection.socket.get_executor(), asio::execution::context);
  auto& io = static_cast<asio::io_context&>(context);
  auto& set = asio::use_service<ShardSet>(io);
  std::call_once(set.created, [&] {
    for (unsigned i = 0; i < impl_->options.shards; ++i)
      set.shards.push_back(std::make_unique<Shard>(io));
    set.on_shutdown = [impl = impl_.get()] { impl->shard_set.store(nullptr); };
    impl_->shard_set.store(&set);
  });

  std::optional<std::pair<int, std::string>> refusal;
  const auto key = request.path_params.find("key");
  if (key == request.path_params.end() || key->second != impl_->options.session.app_key) {
    refusal.emplace(code::kUnknownAppKey, "Application key not recognised");
  } else if (auto protocol = request.query("protocol")) {
    int version = 0;
    std::from_chars(protocol->data(), protocol->data() + protocol->size(), version);
    if (version < 5 || version > 7)
      refusal.emplace(code::kUnsupportedProtocol, "Unsupported protocol version");
  }

  std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      ws::accept_key(client_key) + "\r\n\r\n";
  Shard& shard = *set.shards[impl_->next_shard++ % set.shards.size()];
  auto client = std::make_shared<Connection>(*impl_, shard, std::move(connection.socket),
                                             std::move(connection.slot), impl_->next_serial++);
  asio::post(shard.strand,
             [&shard, client, answer = std::move(answer), buffered = std::move(connection.buffered),
              refusal = std::move(refusal)]() mutable {
               shard.connections.insert(client);
               client->start(std::move(answer), std::move(buffered), std::move(refusal));
             });
}

http::UpgradeHandler SocketHub::upgrade_handler() {
  return [this](http::Request& request, http::UpgradedConnection&& connection) {
    accept(request, std::move(connection));
  };
}

void SocketHub::deliver(const Envelope& envelope) {
  ShardSet* set = impl_->shard_set.load();
  if (set == nullptr || envelope.channels.empty())
    return;
  auto delivery = std::make_shared<Delivery>();
  delivery->except_serial = impl_->serial_of(envelope.except_socket_id);
  if (envelope.ends_subscriptions || !envelope.data_by_user.empty()) {
    delivery->kind =
        envelope.ends_subscriptions ? Delivery::Kind::ending : Delivery::Kind::personal_event;
    delivery->envelope = std::make_shared<const Envelope>(envelope);
    delivery->ending_users.insert(envelope.ending_users.begin(), envelope.ending_users.end());
    for (auto& shard : set->shards)
      shard->submit(delivery);
    return;
  }
  delivery->frames.reserve(envelope.channels.size());
  for (const auto& channel : envelope.channels) {
    delivery->frames.emplace_back(
        channel,
        std::make_shared<const std::string>(ws::encode_frame(
            ws::Opcode::text, message::channel_event(channel, envelope.event, envelope.data_json,
                                                     envelope.user_id))));
  }
  for (auto& shard : set->shards)
    shard->submit(delivery);
}

}  // namespace tovu::realtime
