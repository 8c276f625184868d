#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovu::testing {

// A stand-in for the SMTP relay outside the product, on a loopback port: it speaks just enough
// SMTP for the service to deliver, and plays a slow relay (accepts, then never greets) or a
// broken one (accepts and hangs up).
class FakeSmtpRelay {
 public:
  enum class Mode { serve, stall, refuse };

  explicit FakeSmtpRelay(Mode mode = Mode::serve);
  ~FakeSmtpRelay();
  FakeSmtpRelay(const FakeSmtpRelay&) = delete;
  FakeSmtpRelay& operator=(const FakeSmtpRelay&) = delete;

  std::string url() const;  // smtp://127.0.0.1:PORT
  // Going from stall to serve greets the connections that were kept waiting.
  void set_mode(Mode mode);

  // The messages delivered so far (the DATA part, as sent).
  std::vector<std::string> messages() const;
  // Each waits for the state and answers false after `timeout`.
  bool wait_for_messages(size_t count, std::chrono::seconds timeout) const;
  bool wait_for_stalled(size_t count, std::chrono::seconds timeout) const;

 private:
  void accept_loop();
  void converse(int fd);
  bool read_line(int fd, std::string& buffer, std::string& line);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Mode mode_;
  size_t stalled_ = 0;
  std::vector<std::string> messages_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace tovu::testing
