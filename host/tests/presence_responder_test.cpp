/*
 * Exercises the presence responder over real loopback TCP sockets. Helpers connect, optionally
 * send a request, read until the peer closes and record how the stream ended. Responder binds a
 * port, runs serve on its own thread and calls stop in its destructor. The tests check the fixed
 * 98-byte response, that every connection gets it whatever it sends, that a second bind on a taken
 * port fails, that many probes end cleanly rather than with a reset, and that a peer that never
 * stops sending is cut off.
 */
#include "presence_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using tovu::kPresenceResponse;
using tovu::PresenceResponder;

namespace {

int connect_to(std::uint16_t port) {
  // Connects to the loopback address on port; a failed connect closes the socket and returns -1.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Probe {
  std::string received;
  // How the answer ended: "end of stream", or the error that ended it (a reset).
  std::string ending;
};

// Sends `request` (maybe nothing) on a connected socket.
void send_request(int fd, const std::string& request) {
  if (!request.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // kill the test process. The whole request is expected to go out in one send.
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
  }
}

// Reads until the responder closes the connection, then closes it too, as a browser does.
Probe read_answer(int fd) {
  Probe result;
  char buffer[256];
  for (;;) {
    // Zero means the orderly close the tests want. A negative return, such as a reset, is recorded
    // as its strerror text.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) {
      result.ending = "end of stream";
      break;
    }
    if (n < 0) {
      result.ending = std::strerror(errno);
      break;
    }
    result.received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

Probe probe(std::uint16_t port, const std::string& request) {
  const int fd = connect_to(port);
  if (fd < 0) {
    // "connect failed" never equals "end of stream", so a failed connect counts as a failed probe.
    return {"", "connect failed"};
  }
  send_request(fd, request);
  return read_answer(fd);
}

std::string exchange(std::uint16_t port, const std::string& request) {
  return probe(port, request).received;
}

class Responder {
 public:
  // Port 0 lets the system pick a free port, which port() then reports.
  explicit Responder(std::uint16_t port) : responder_(PresenceResponder::bind(port)) {
    if (responder_) {
      // When bind fails no thread starts and the destructor skips stop and join; bound() lets
      // tests assert this first.
      thread_ = std::thread([this] { responder_->serve(); });
    }
  }
  ~Responder() {
    if (responder_) {
      // stop must come before join, or serve would keep running and join would block.
      responder_->stop();
      thread_.join();
    }
  }
  bool bound() const { return responder_ != nullptr; }
  // Valid only when bound, since it dereferences the responder.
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
  // None of these may change the answer: no request, a GET with an Origin header, a POST with a
  // body, an OPTIONS request, raw binary bytes, and 100000 bytes of 'x'.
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
  // A bind on a port already in use returns null, and the first responder must keep answering
  // afterwards.
  EXPECT_EQ(PresenceResponder::bind(first.port()), nullptr);
  EXPECT_EQ(exchange(first.port(), "GET /ping HTTP/1.1\r\n\r\n"), kPresenceResponse);
  EXPECT_EQ(exchange(first.port(), ""), kPresenceResponse);
}

// Each probe sees the whole answer and a clean end, never a reset. Probes go one after another
// against a serving responder, and in batches whose requests all wait in their sockets before the
// responder accepts any (a responder slow to wake up, the case that loses answers most often).
TEST(PresenceResponder, ManyProbesOfEachKindEndCleanlyWithoutAReset) {
  const struct {
    const char* kind;
    std::string request;
  } kinds[] = {
      {"no request", ""},
      {"browser-like GET",
       "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:49200\r\nConnection: keep-alive\r\n"
       "User-Agent: Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0\r\nAccept: */*\r\n"
       "Origin: http://localhost:5173\r\nSec-Fetch-Mode: no-cors\r\n\r\n"},
      {"1 KB of garbage", std::string(1024, '\x7f')},
  };
  // Per kind: 200 probes one after another, then 4 batches of 50, giving 400 probes in all.
  constexpr int kOneByOne = 200;
  constexpr int kBatches = 4;
  constexpr int kBatchSize = 50;
  for (const auto& kind : kinds) {
    std::vector<Probe> results;
    {
      // The inner scope destroys this responder, stopping it, before the batches bind their own.
      const Responder responder(0);
      ASSERT_TRUE(responder.bound());
      for (int i = 0; i < kOneByOne; ++i) {
        results.push_back(probe(responder.port(), kind.request));
      }
    }
    for (int batch = 0; batch < kBatches; ++batch) {
      // Binds directly instead of through Responder, so all connects and sends finish before serve
      // starts and the connections wait queued.
      auto responder = PresenceResponder::bind(0);
      ASSERT_NE(responder, nullptr);
      std::vector<int> waiting;
      for (int i = 0; i < kBatchSize; ++i) {
        const int fd = connect_to(responder->port());
        ASSERT_GE(fd, 0);
        send_request(fd, kind.request);
        waiting.push_back(fd);
      }
      // serve starts only after all 50 requests have been sent.
      std::thread serving([&] { responder->serve(); });
      for (const int fd : waiting) {
        results.push_back(read_answer(fd));
      }
      // Stops only after every answer in the batch has been read.
      responder->stop();
      serving.join();
    }
    int failures = 0;
    for (const auto& result : results) {
      if (result.received == kPresenceResponse && result.ending == "end of stream") {
        continue;
      }
      // Only the first failure is reported in detail; the final count covers the rest.
      if (failures++ == 0) {
        ADD_FAILURE() << kind.kind << ": got " << result.received.size() << " bytes, ended by "
                      << result.ending;
      }
    }
    EXPECT_EQ(failures, 0) << kind.kind << ": " << failures << " of " << results.size()
                           << " probes";
  }
}

// A peer that keeps sending is cut off instead of holding its connection (and a descriptor) for
// ever; the responder goes on answering others meanwhile.
TEST(PresenceResponder, APeerThatNeverStopsSendingIsCutOff) {
  const Responder responder(0);
  ASSERT_TRUE(responder.bound());
  const struct {
    const char* kind;
    std::size_t chunk;
    std::chrono::milliseconds pause;
  } peers[] = {
      {"a flood", 16 * 1024, std::chrono::milliseconds(0)},
      {"a trickle", 1, std::chrono::milliseconds(20)},
  };
  for (const auto& peer : peers) {
    const int fd = connect_to(responder.port());
    ASSERT_GE(fd, 0);
    const std::string chunk(peer.chunk, 'x');
    // Generous ceilings: the flood would send 256 MiB, the trickle 30 s, if never cut off.
    const std::size_t most = 256u * 1024 * 1024;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t sent = 0;
    bool cut_off = false;
    while (sent < most && std::chrono::steady_clock::now() < give_up) {
      // The loop ends on the first send error; only ECONNRESET or EPIPE count as being cut off.
      const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n < 0) {
        cut_off = errno == ECONNRESET || errno == EPIPE;
        break;
      }
      sent += static_cast<std::size_t>(n);
      std::this_thread::sleep_for(peer.pause);
    }
    ::close(fd);
    EXPECT_TRUE(cut_off) << peer.kind << " was still accepted after " << sent << " bytes";
    // After each peer, a normal probe must still get the full response.
    EXPECT_EQ(exchange(responder.port(), "GET /ping HTTP/1.1\r\n\r\n"), kPresenceResponse);
  }
}
