#include "presence_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using tovu::kPresenceResponse;
using tovu::PresenceResponder;

namespace {

// Connects to 127.0.0.1:port, sends `request` (maybe nothing) and reads until the responder
// closes the connection.
std::string exchange(std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "<connect failed>";
  }
  if (!request.empty()) {
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
  }
  std::string received;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      break;  // end of stream, or a reset after the response (the request was never read)
    }
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return received;
}

class Responder {
 public:
  explicit Responder(std::uint16_t port) : responder_(PresenceResponder::bind(port)) {
    if (responder_) {
      thread_ = std::thread([this] { responder_->serve(); });
    }
  }
  ~Responder() {
    if (responder_) {
      responder_->stop();
      thread_.join();
    }
  }
  bool bound() const { return responder_ != nullptr; }
  std::uint16_t port() const { return responder_->port(); }

 private:
  std::unique_ptr<PresenceResponder> responder_;
  std::thread thread_;
};

}  // namespace

TEST(PresenceResponder, TheResponseIsTheExact98Bytes) {
  EXPECT_EQ(kPresenceResponse.size(), 98u);
  EXPECT_EQ(kPresenceResponse,
            "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\n"
            "Content-Length: 2\r\n\r\nok");
}

TEST(PresenceResponder, AnswersEveryConnectionAlikeWhateverItSends) {
  const Responder responder(0);
  ASSERT_TRUE(responder.bound());
  const std::string requests[] = {
      "",
      "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:49200\r\nOrigin: https://app.example\r\n\r\n",
      "POST /anything?x=1 HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello",
      "OPTIONS * HTTP/1.1\r\n\r\n",
      std::string("\x00\xff\x16\x03\x01 binary", 13),
      std::string(100000, 'x'),
  };
  for (const auto& request : requests) {
    EXPECT_EQ(exchange(responder.port(), request), kPresenceResponse)
        << "request of " << request.size() << " bytes";
  }
}

TEST(PresenceResponder, ASecondCopyCannotBindAndTheFirstKeepsAnswering) {
  const Responder first(0);
  ASSERT_TRUE(first.bound());
  EXPECT_EQ(PresenceResponder::bind(first.port()), nullptr);
  EXPECT_EQ(exchange(first.port(), "GET /ping HTTP/1.1\r\n\r\n"), kPresenceResponse);
  EXPECT_EQ(exchange(first.port(), ""), kPresenceResponse);
}
