#pragma once

#include <string>

#include "auth/local_rate_limiter.hpp"
#include "auth/rate_limiter.hpp"
#include "redis/client.hpp"

namespace tovu::auth {

// Counts shared by every instance, in Redis: one small hash per key (named by the key's
// SHA-256, so no address or e-mail is stored in the clear) updated by a script with the
// server's clock, so instances with skewed clocks still agree, and expiring two windows after
// its last event.
//
// While Redis is out of reach, this instance counts on its own (a LocalRateLimiter). That lets
// each instance allow up to the full limit during an outage, which is safer than the
// alternative of refusing every sign-in until Redis returns.
class RedisRateLimiter final : public RateLimiter {
 public:
  // `prefix` starts the deployment's keys ("tovu:APP_ID:").
  RedisRateLimiter(redis::Client& client, std::string prefix);

  bool allow(std::string_view key, size_t limit, std::chrono::seconds window) override;
  void add(std::string_view key, std::chrono::seconds window) override;
  size_t count(std::string_view key, std::chrono::seconds window) override;
  void reset(std::string_view key) override;

 private:
  // The script's answer, or nothing when Redis did not give one.
  std::optional<long long> run(std::string_view mode, std::string_view key,
                               std::chrono::seconds window, size_t limit = 0);
  std::string redis_key(std::string_view key) const;

  redis::Client& client_;
  std::string prefix_;
  LocalRateLimiter fallback_;
};

}  // namespace tovu::auth
