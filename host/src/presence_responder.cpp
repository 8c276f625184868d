#include "presence_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tovu {
namespace {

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
  while (!stopping_.load()) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // Out of descriptors or memory: let the system recover instead of spinning.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    send_response(client);
    ::close(client);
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
