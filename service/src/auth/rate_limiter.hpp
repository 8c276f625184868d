#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovu::auth {

// Counts attempts per key in a sliding window; past the limit the caller answers 429.
class RateLimiter {
 public:
  // True when the attempt is allowed (and counted).
  bool allow(const std::string& key, size_t limit, std::chrono::seconds window);
  void reset(const std::string& key);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> attempts_;
};

}  // namespace tovu::auth
