/*
 * Keeps a pub/sub subscription alive on its own thread. run calls listen repeatedly, and each call
 * owns one connection. After a failure, run waits out the backoff and then tries again; the
 * destructor's eventfd write can cut that wait short. listen subscribes, polls in one-second
 * steps, pings a quiet server, gives up on a silent one, and passes each payload to on_message.
 * The backoff and outage log reset only when the server confirms the subscription.
 */
#include "redis/subscriber.hpp"

#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <stdexcept>

#include "redis/client.hpp"
#include "redis/connection.hpp"

namespace tovu::redis {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A quiet connection is pinged after this long, and given up after kSilenceLimit.
constexpr auto kPingAfter = 5s;
constexpr auto kSilenceLimit = 15s;

// Pub/sub pushes are arrays whose first element names the kind. A message push is ["message",
// channel, payload].
bool is_push(const Reply& reply, std::string_view kind, size_t size) {
  return reply.type == Reply::Type::array && reply.elements.size() == size &&
         reply.elements[0].text == kind;
}

}  // namespace

Subscriber::Subscriber(Endpoint endpoint, OutageLog& outage, std::string channel,
                       OnMessage on_message, OnSubscribed on_subscribed)
    : endpoint_(std::move(endpoint)),
      outage_(outage),
      channel_(std::move(channel)),
      on_message_(std::move(on_message)),
      on_subscribed_(std::move(on_subscribed)),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0)
    throw std::runtime_error("eventfd failed");
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

// The stop is requested before the write, so the thread, once woken from poll, sees the stop on
// its next check.
Subscriber::~Subscriber() {
  thread_.request_stop();
  const uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
  if (thread_.joinable())
    thread_.join();
  ::close(wake_fd_);
}

bool Subscriber::wait_readable(int descriptor, std::chrono::milliseconds timeout) {
  pollfd watched[2] = {{wake_fd_, POLLIN, 0}, {descriptor, POLLIN, 0}};
  // With a negative descriptor only the eventfd is watched, which makes the backoff wait a sleep
  // the destructor can interrupt.
  const int count = descriptor >= 0 ? 2 : 1;
  if (::poll(watched, count, static_cast<int>(timeout.count())) <= 0)
    return false;
  return count == 2 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void Subscriber::run(std::stop_token stop) {
  Backoff backoff;
  while (!stop.stop_requested()) {
    try {
      listen(stop, backoff);
    } catch (const ConnectionError& error) {
      outage_.lost(error.what());
    }
    if (stop.stop_requested())
      break;
    backoff.failed();
    while (!stop.stop_requested() && backoff.waiting()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(backoff.retry_at() - Clock::now());
      // At least 1 ms, because duration_cast truncates a deadline under a millisecond away to 0,
      // which would make poll return at once in a tight loop.
      wait_readable(-1, std::max(left, 1ms));
    }
  }
}

void Subscriber::listen(std::stop_token stop, Backoff& backoff) {
  Connection connection(endpoint_, kRedisTimeout);
  connection.send({"SUBSCRIBE", channel_});
  auto heard = Clock::now();
  auto pinged = heard;
  while (!stop.stop_requested()) {
    if (!wait_readable(connection.descriptor(), 1s)) {
      const auto now = Clock::now();
      if (now - heard > kSilenceLimit)
        throw ConnectionError("Redis stopped answering");
      // With these limits, silence past 5 s sends a PING, another goes at most every 5 s after
      // that, and past 15 s the connection is given up.
      if (now - heard > kPingAfter && now - pinged > kPingAfter) {
        connection.send({"PING"});
        pinged = now;
      }
      continue;
    }
    if (stop.stop_requested())
      return;
    // Any readable event resets the silence clock, including the reply to a PING.
    heard = Clock::now();
    for (const Reply& reply : connection.read_available()) {
      if (reply.is_error())
        throw ConnectionError("Redis refused the subscription: " + reply.text);
      // Exceptions from the callbacks are logged and dropped, so one bad message does not end the
      // connection. Only an error reply from Redis forces a reconnect.
      try {
        if (is_push(reply, "message", 3)) {
          on_message_(reply.elements[2].text);
        } else if (is_push(reply, "subscribe", 3)) {
          backoff.succeeded();
          outage_.regained();
          on_subscribed_();
        }
      } catch (const std::exception& error) {
        spdlog::error("a message from Redis was not handled: {}", error.what());
      }
    }
  }
}

}  // namespace tovu::redis
