#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace tovu::auth {

// Counts events per key in a sliding window; past the limit the caller answers 429. The usual
// sliding-window estimate: the count of the current fixed window plus the previous window's
// count weighted by how much of it the sliding window still covers. Safe from any thread.
class RateLimiter {
 public:
  virtual ~RateLimiter() = default;

  // True when the attempt is allowed (and counted).
  virtual bool allow(std::string_view key, size_t limit, std::chrono::seconds window) = 0;
  // Counts an event without a limit (failures that other decisions read).
  virtual void add(std::string_view key, std::chrono::seconds window) = 0;
  // The events counted under the key within the window.
  virtual size_t count(std::string_view key, std::chrono::seconds window) = 0;
  virtual void reset(std::string_view key) = 0;
};

}  // namespace tovu::auth
