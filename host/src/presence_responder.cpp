#include "presence_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace tovu {
namespace {

using Clock = std::chrono::steady_clock;

// After the answer, what the peer sent is read and dropped before closing: closing with unread
// bytes makes Linux send a reset, which can destroy the answer before the peer has read it.
// Bounded, so that a peer that never stops sending or never closes cannot hold a descriptor.
constexpr auto kDrainTime = std::chrono::milliseconds(500);
constexpr std::size_t kDrainBytes = 64 * 1024;
constexpr std::size_t kMaxDraining = 64;

struct Draining {
  int fd;
  Clock::time_point deadline;
  std::size_t read = 0;
};

// Reads and drops what is waiting; true when the connection is done with (the peer closed, an
// error, or the byte bound reached).
bool discard_pending(Draining& connection) {
  std::array<char, 4096> scratch;
  for (;;) {
    const ssize_t n = ::recv(connection.fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
    if (n > 0) {
      connection.read += static_cast<std::size_t>(n);
      if (connection.read >= kDrainBytes) {
        return true;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

// Writes the whole response, going on after interrupted and partial writes; gives up on any
// other error (the peer went away). MSG_NOSIGNAL: a closed peer must not raise SIGPIPE.
void send_response(int fd) {
  std::size_t sent = 0;
  while (sent < kPresenceResponse.size()) {
    const ssize_t n =
        ::send(fd, kPresenceResponse.data() + sent, kPresenceResponse.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::unique_ptr<PresenceResponder> PresenceResponder::bind(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return nullptr;
  }
  // SO_REUSEADDR lets a restarted host bind past TIME_WAIT; it never lets two listeners share
  // the port (that would be SO_REUSEPORT).
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PresenceResponder>(BoundSocket(fd, ntohs(address.sin_port)));
}

PresenceResponder::~PresenceResponder() {
  ::close(fd_);
}

void PresenceResponder::serve() {
  // Connections answered and half-closed, oldest first, whose requests are being discarded.
  std::vector<Draining> draining;
  std::vector<pollfd> watched;
  while (!stopping_.load()) {
    watched.assign(1, pollfd{fd_, POLLIN, 0});
    for (const auto& connection : draining) {
      watched.push_back(pollfd{connection.fd, POLLIN, 0});
    }
    int timeout_ms = -1;
    if (!draining.empty()) {
      const auto wait =
          std::chrono::ceil<std::chrono::milliseconds>(draining.front().deadline - Clock::now());
      timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
    }
    if (::poll(watched.data(), watched.size(), timeout_ms) < 0 && errno != EINTR) {
      break;
    }
    if (stopping_.load()) {
      break;
    }

    const auto now = Clock::now();
    std::size_t index = 1;
    std::erase_if(draining, [&](Draining& connection) {
      const bool ready = watched[index++].revents != 0;
      const bool done = (ready && discard_pending(connection)) || connection.deadline <= now;
      if (done) {
        ::close(connection.fd);
      }
      return done;
    });

    if ((watched[0].revents & POLLIN) == 0) {
      continue;
    }
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // Out of descriptors or memory: let the system recover instead of spinning.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    send_response(client);
    // The end of the answer, then the peer's bytes are discarded until it closes.
    ::shutdown(client, SHUT_WR);
    if (draining.size() == kMaxDraining) {
      ::close(draining.front().fd);
      draining.erase(draining.begin());
    }
    draining.push_back(Draining{client, Clock::now() + kDrainTime});
  }
  for (const auto& connection : draining) {
    ::close(connection.fd);
  }
}

void PresenceResponder::stop() {
  stopping_.store(true);
  // Wakes a blocked accept(), which then fails and sees the flag.
  ::shutdown(fd_, SHUT_RDWR);
}

void start_presence_responder() {
  std::thread([] {
    if (auto responder = PresenceResponder::bind(kPresencePort)) {
      responder->serve();
    }
  }).detach();
}

}  // namespace tovu
