#include "auth/rate_limiter.hpp"

namespace tovu::auth {

bool RateLimiter::allow(const std::string& key, size_t limit, std::chrono::seconds window) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // Keep the table small: an occasional sweep drops keys whose attempts have all expired.
  if (attempts_.size() > 10000) {
    std::erase_if(attempts_, [&](const auto& entry) {
      return entry.second.empty() || now - entry.second.back() > std::chrono::hours(1);
    });
  }
  auto& times = attempts_[key];
  while (!times.empty() && now - times.front() >= window)
    times.pop_front();
  if (times.size() >= limit)
    return false;
  times.push_back(now);
  return true;
}

void RateLimiter::reset(const std::string& key) {
  std::lock_guard lock(mutex_);
  attempts_.erase(key);
}

}  // namespace tovu::auth
