#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tovu {

// What a browser copy of the client gets from a running desktop host, whatever it asks.
inline constexpr std::string_view kPresenceResponse =
    "HTTP/1.1 200 OK\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Length: 2\r\n"
    "\r\n"
    "ok";
static_assert(kPresenceResponse.size() == 98);

inline constexpr std::uint16_t kPresencePort = 49200;

// A loopback listener that answers every connection with the presence response and closes it,
// logging nothing. Whatever the peer sent is never parsed: it is read and dropped (briefly, up to
// a bound) after the answer, so that the close does not turn into a reset.
class PresenceResponder {
 public:
  // Binds 127.0.0.1:`port` (0: any free port). Null when the port is taken, for instance by
  // another copy of the application.
  static std::unique_ptr<PresenceResponder> bind(std::uint16_t port);

  struct BoundSocket {  // only bind() makes one
    int fd;
    std::uint16_t port;

   private:
    friend class PresenceResponder;
    BoundSocket(int f, std::uint16_t p) : fd(f), port(p) {}
  };
  explicit PresenceResponder(BoundSocket socket) : fd_(socket.fd), port_(socket.port) {}
  ~PresenceResponder();
  PresenceResponder(const PresenceResponder&) = delete;
  PresenceResponder& operator=(const PresenceResponder&) = delete;

  std::uint16_t port() const { return port_; }
  // Accepts connections one at a time until stop(); a failed accept is skipped. Connections being
  // emptied after their answer never delay the next one.
  void serve();
  // Ends serve() from another thread.
  void stop();

 private:
  int fd_;
  std::uint16_t port_;
  std::atomic<bool> stopping_{false};
};

// Binds the presence port on a detached thread of its own that serves for the rest of the
// process. If the port is taken the thread ends silently and the host runs on without it.
void start_presence_responder();

}  // namespace tovu
