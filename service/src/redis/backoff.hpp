#pragma once

#include <algorithm>
#include <chrono>

namespace tovu::redis {

// How long to wait before trying Redis again: doubles after each failure, from `first` up to
// `longest`, and starts over after a success.
class Backoff {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Backoff(std::chrono::milliseconds first = std::chrono::milliseconds(100),
                   std::chrono::milliseconds longest = std::chrono::seconds(5))
      : first_(first), longest_(longest), next_(first) {}

  // A failure now: the next try waits until retry_at().
  void failed(Clock::time_point now = Clock::now()) {
    retry_at_ = now + next_;
    next_ = std::min(next_ * 2, longest_);
  }
  void succeeded() {
    next_ = first_;
    retry_at_ = {};
  }
  Clock::time_point retry_at() const { return retry_at_; }
  bool waiting(Clock::time_point now = Clock::now()) const { return now < retry_at_; }

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds longest_;
  std::chrono::milliseconds next_;
  Clock::time_point retry_at_{};
};

}  // namespace tovu::redis
