/*
 * Parses the bytes a bare socket received into HTTP answers by finding their status lines.
 * RawConnection drives one loopback TCP connection: the constructor connects to the port taken
 * from the base URL, send writes until done or refused, and read_until_closed gathers bytes until
 * the close or a deadline. raw_exchange chains these three for a single request.
 */
#include "raw_connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tovu::testing {

namespace {

constexpr std::string_view kStatusLine = "HTTP/1.1 ";

// Offsets of each answer's status line.
std::vector<size_t> answer_starts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t at = text.find(kStatusLine); at != std::string::npos;
       at = text.find(kStatusLine, at + 1)) {
    // A status-line text counts only at the start or right after a CRLF, so the same text in the
    // middle of a line is not taken for an answer.
    if (at == 0 || text.compare(at - 2, 2, "\r\n") == 0)
      starts.push_back(at);
  }
  return starts;
}

long status_at(const std::string& text, size_t start) {
  // strtol reads the number after "HTTP/1.1 ", so "HTTP/1.1 100 Continue" gives 100.
  return std::strtol(text.c_str() + start + kStatusLine.size(), nullptr, 10);
}

}  // namespace

long RawAnswer::status() const {
  for (size_t start : answer_starts(text)) {
    const long status = status_at(text, start);
    // Interim answers such as 100 are skipped, and the first one with a status of 200 or more is
    // the final answer.
    if (status >= 200)
      return status;
  }
  return 0;
}

size_t RawAnswer::answer_count() const {
  return answer_starts(text).size();
}

std::string RawAnswer::body() const {
  for (size_t start : answer_starts(text)) {
    if (status_at(text, start) < 200)
      continue;
    const size_t end = text.find("\r\n\r\n", start);
    // The body runs from after the first blank line to the end of text, so any later answer's
    // bytes are included in it.
    return end == std::string::npos ? std::string() : text.substr(end + 4);
  }
  return {};
}

RawConnection::RawConnection(const std::string& base_url) {
  const size_t colon = base_url.rfind(':');
  // The port is whatever follows the last colon. The host part is ignored, and loopback is always
  // used.
  const auto port = static_cast<uint16_t>(std::stoi(base_url.substr(colon + 1)));
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0)
    throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    throw std::runtime_error("connect failed");
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0)
    ::close(fd_);
}

// Leaves -1 in the moved-from object, so its destructor does not close the socket.
RawConnection::RawConnection(RawConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

void RawConnection::send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t wrote = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    // A failed or zero-byte write ends sending quietly, since the service may close the connection
    // early.
    if (wrote <= 0)
      return;
    sent += static_cast<size_t>(wrote);
  }
}

RawAnswer RawConnection::read_until_closed(std::chrono::seconds wait) {
  RawAnswer answer;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd watch{fd_, POLLIN, 0};
    // The 100 ms polls let the loop notice the deadline even when nothing arrives.
    if (::poll(&watch, 1, 100) <= 0)
      continue;
    char chunk[8192];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    // recv returning 0 means the service closed the connection. An error is treated the same way.
    if (got <= 0) {
      answer.closed = true;
      break;
    }
    answer.text.append(chunk, static_cast<size_t>(got));
  }
  return answer;
}

RawAnswer raw_exchange(const std::string& base_url, const std::string& request) {
  RawConnection connection(base_url);
  connection.send(request);
  return connection.read_until_closed();
}

}  // namespace tovu::testing
