/*
 * Runs the fake relay. The constructor binds a kernel-chosen loopback port and starts an accepting
 * thread, which gives each connection its own thread running converse. mode_, stalled_ and
 * messages_ are guarded by mutex_, and every change to them notifies changed_, so the test's waits
 * and any stalled connections wake. The destructor sets stopping_, wakes stalled threads, then
 * joins the acceptor before the connection threads. Joining in that order works because only the
 * acceptor adds to connections_.
 */
#include "fake_smtp_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

namespace tovu::testing {

namespace {

void send_text(int fd, const std::string& text) {
  ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

bool starts_with_word(const std::string& line, const char* word) {
  // Only the word's own length is compared, ignoring case, so "EHLO client" and "ehlo" both match.
  // A line shorter than the word stops at its terminator and does not match.
  return ::strncasecmp(line.c_str(), word, std::char_traits<char>::length(word)) == 0;
}

}  // namespace

FakeSmtpRelay::FakeSmtpRelay(Mode mode) : mode_(mode) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port is left at 0, so bind picks a free port, and getsockname reads that port back into
  // address.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the fake SMTP relay cannot listen");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeSmtpRelay::~FakeSmtpRelay() {
  stopping_ = true;
  // Wakes connections waiting in stall mode, whose wait predicate also checks stopping_.
  changed_.notify_all();
  acceptor_.join();
  for (auto& connection : connections_)
    connection.join();
  ::close(listen_fd_);
}

std::string FakeSmtpRelay::url() const {
  return "smtp://127.0.0.1:" + std::to_string(port_);
}

void FakeSmtpRelay::set_mode(Mode mode) {
  {
    std::lock_guard lock(mutex_);
    mode_ = mode;
  }
  changed_.notify_all();
}

std::vector<std::string> FakeSmtpRelay::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

bool FakeSmtpRelay::wait_for_messages(size_t count, std::chrono::seconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

bool FakeSmtpRelay::wait_for_stalled(size_t count, std::chrono::seconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return stalled_ >= count; });
}

void FakeSmtpRelay::accept_loop() {
  while (!stopping_) {
    pollfd watch{listen_fd_, POLLIN, 0};
    // The 50 ms poll timeout keeps the loop rechecking stopping_ instead of blocking in accept.
    if (::poll(&watch, 1, 50) <= 0)
      continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd >= 0)
      connections_.emplace_back([this, fd] {
        converse(fd);
        ::close(fd);
      });
  }
}

// One line ending in CRLF, or false when the peer left or the relay stops.
bool FakeSmtpRelay::read_line(int fd, std::string& buffer, std::string& line) {
  while (true) {
    const size_t end = buffer.find("\r\n");
    if (end != std::string::npos) {
      line = buffer.substr(0, end);
      // Removes the line and its CRLF. Bytes after it stay in buffer for the next call, so
      // commands that arrived together are not lost.
      buffer.erase(0, end + 2);
      return true;
    }
    pollfd watch{fd, POLLIN, 0};
    // stopping_ is checked before each poll, so a connection waiting for input ends within about
    // 50 ms of shutdown.
    if (stopping_)
      return false;
    if (::poll(&watch, 1, 50) <= 0)
      continue;
    char chunk[4096];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0)
      return false;
    buffer.append(chunk, static_cast<size_t>(got));
  }
}

void FakeSmtpRelay::converse(int fd) {
  {
    std::unique_lock lock(mutex_);
    if (mode_ == Mode::stall) {
      ++stalled_;
      changed_.notify_all();
      // A stalled connection gets no greeting until set_mode leaves stall or the relay stops. It
      // then reaches the refuse check below while still holding the lock.
      changed_.wait(lock, [&] { return mode_ != Mode::stall || stopping_; });
    }
    // In refuse mode the thread returns without a greeting, and its wrapper closes fd, so the
    // client sees an immediate hang-up.
    if (mode_ == Mode::refuse || stopping_)
      return;
  }
  send_text(fd, "220 fake-relay ESMTP\r\n");
  std::string buffer, line;
  while (read_line(fd, buffer, line)) {
    if (starts_with_word(line, "EHLO") || starts_with_word(line, "HELO")) {
      send_text(fd, "250 fake-relay\r\n");
    } else if (starts_with_word(line, "DATA")) {
      send_text(fd, "354 end with a dot\r\n");
      std::string message;
      // A lone dot ends the message, and lines are stored as received, dot-stuffing included. If
      // the peer drops mid-message, the partial text is still stored.
      while (read_line(fd, buffer, line) && line != ".")
        message += line + "\r\n";
      {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
      }
      changed_.notify_all();
      send_text(fd, "250 queued\r\n");
    } else if (starts_with_word(line, "QUIT")) {
      send_text(fd, "221 bye\r\n");
      return;
    } else {
      send_text(fd, "250 OK\r\n");  // MAIL FROM, RCPT TO, RSET, NOOP
    }
  }
}

}  // namespace tovu::testing
