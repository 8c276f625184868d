#include <gtest/gtest.h>

#include "auth/local_rate_limiter.hpp"

namespace tovu::auth {
namespace {

using namespace std::chrono_literals;

TEST(RateLimiter, HoldsAtMostItsCapacityAndKeepsTheKeysInUse) {
  LocalRateLimiter limiter(LocalRateLimiter::Limits{4, 16});
  // A flood of fresh keys (addresses, sources) among the attempts on one key in use.
  const std::string in_use = "sign-in:ana@example.com";
  for (int i = 0; i < 20000; ++i) {
    if (i % 10 == 0)
      limiter.allow(in_use, 5000, 15min);
    limiter.allow("recovery:" + std::to_string(i) + "@example.com", 5, 15min);
  }
  EXPECT_LE(limiter.size(), 4u * 16u);
  // The least recently used keys made room; the one in use kept every attempt.
  EXPECT_EQ(limiter.count(in_use, 15min), 2000u);
  EXPECT_EQ(limiter.count("recovery:0@example.com", 15min), 0u);
  EXPECT_EQ(limiter.count("recovery:19999@example.com", 15min), 1u);
}

TEST(RateLimiter, SlidingWindowForgetsOldAttemptsGradually) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  LocalRateLimiter limiter(LocalRateLimiter::Limits{1, 8}, [&] { return now; });
  const std::string key = "reset:ana@example.com";
  EXPECT_TRUE(limiter.allow(key, 2, 10s));
  EXPECT_TRUE(limiter.allow(key, 2, 10s));
  EXPECT_FALSE(limiter.allow(key, 2, 10s));
  EXPECT_EQ(limiter.count(key, 10s), 2u);

  now += 10s;  // the two attempts still fill the sliding window
  EXPECT_FALSE(limiter.allow(key, 2, 10s));
  now += 5s;  // half of the earlier window is left: one attempt's worth
  EXPECT_TRUE(limiter.allow(key, 2, 10s));
  EXPECT_FALSE(limiter.allow(key, 2, 10s));
  now += 30s;  // nothing recent
  EXPECT_EQ(limiter.count(key, 10s), 0u);
  EXPECT_TRUE(limiter.allow(key, 2, 10s));
}

TEST(RateLimiter, CountsEventsAndForgetsAKeyOnReset) {
  LocalRateLimiter limiter;
  const std::string huge(1 << 20, 'a');  // kept as its digest, whatever its length
  for (int i = 0; i < 3; ++i)
    limiter.add(huge, 15min);
  EXPECT_EQ(limiter.count(huge, 15min), 3u);
  EXPECT_EQ(limiter.count(huge + "b", 15min), 0u);
  limiter.reset(huge);
  EXPECT_EQ(limiter.count(huge, 15min), 0u);
  EXPECT_EQ(limiter.size(), 0u);
}

}  // namespace
}  // namespace tovu::auth
