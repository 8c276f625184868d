#include <gtest/gtest.h>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "auth/redis_rate_limiter.hpp"
#include "redis/client.hpp"
#include "redis/endpoint.hpp"
#include "redis_server.hpp"
#include "service_process.hpp"

namespace tovu::testing {
namespace {

using namespace std::chrono_literals;

TEST(RedisUrl, ReadsEveryPartAndRefusesWhatItCannotUse) {
  struct Case {
    std::string url;
    std::optional<redis::Endpoint> expected;  // nothing: refused
  };
  // The table shows the defaults of port 6379, empty username and password, and database 0.
  // Percent escapes in credentials are decoded (%40 to @, %3A to :), and IPv6 hosts are stored
  // without their brackets.
  const std::vector<Case> cases = {
      {"redis://127.0.0.1", redis::Endpoint{"127.0.0.1", 6379, "", "", 0}},
      {"redis://cache.internal:6380/2", redis::Endpoint{"cache.internal", 6380, "", "", 2}},
      {"redis://:p%40ss@127.0.0.1:7000", redis::Endpoint{"127.0.0.1", 7000, "", "p@ss", 0}},
      {"redis://tovu:s3cr%3At@[::1]:7001/", redis::Endpoint{"::1", 7001, "tovu", "s3cr:t", 0}},
      {"redis://[::1]", redis::Endpoint{"::1", 6379, "", "", 0}},
      {"http://127.0.0.1:6379", std::nullopt},
      {"127.0.0.1:6379", std::nullopt},
      {"redis://", std::nullopt},
      {"redis://:6379", std::nullopt},
      {"redis://host:port", std::nullopt},
      {"redis://host:0", std::nullopt},
      {"redis://host:65536", std::nullopt},
      {"redis://host/db", std::nullopt},
      {"redis://password@host", std::nullopt},  // a password is written :PASSWORD@
      {"redis://[::1", std::nullopt},
      {"redis://[::1]x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    if (!c.expected) {
      EXPECT_THROW(redis::parse_url(c.url), std::invalid_argument);
      continue;
    }
    const redis::Endpoint endpoint = redis::parse_url(c.url);
    EXPECT_EQ(endpoint.host, c.expected->host);
    EXPECT_EQ(endpoint.port, c.expected->port);
    EXPECT_EQ(endpoint.username, c.expected->username);
    EXPECT_EQ(endpoint.password, c.expected->password);
    EXPECT_EQ(endpoint.database, c.expected->database);
    // describe() must not contain the password. An empty search string would always match at
    // position 0, so a newline is searched for when there is no password.
    EXPECT_EQ(endpoint.describe().find(endpoint.password.empty() ? "\n" : endpoint.password),
              std::string::npos);
  }
  // A URL the service cannot use stops it at start, with the usage.
  EXPECT_EQ(run_service_command({"--redis-url", "http://127.0.0.1:6379"}, ""), 2);
}

// Two limiters on one Redis stand for two instances.
TEST(RedisRateLimiter, CountsForEveryInstanceAndAloneWhileRedisIsAway) {
  RedisServer server;
  redis::OutageLog outage(server.url());
  redis::Client client(redis::parse_url(server.url()), outage);
  // Both limiters use the same prefix, so they read and write the same Redis key for the same key
  // text.
  auth::RedisRateLimiter first(client, "tovu:test:");
  auth::RedisRateLimiter second(client, "tovu:test:");

  const std::string key = "sign-in:ana@example.com";
  // Each allowed call counts one, and add counts one too. Two allows and one add reach the limit
  // of 3, so the next allow is refused, and the count stays 3, showing the refusal adds nothing.
  EXPECT_TRUE(first.allow(key, 3, 15min));
  EXPECT_TRUE(second.allow(key, 3, 15min));
  second.add(key, 15min);
  EXPECT_FALSE(first.allow(key, 3, 15min));
  EXPECT_EQ(second.count(key, 15min), 3u);
  EXPECT_EQ(first.count("sign-in:bia@example.com", 15min), 0u);
  // Kept under its digest, never the key itself, and forgotten after two windows.
  const auto keys = server.run({"KEYS", "*"});
  // There is one Redis key for the one key text used, and its name must not contain the address.
  ASSERT_EQ(keys.elements.size(), 1u);
  EXPECT_EQ(keys.elements[0].text.find("ana"), std::string::npos);
  const auto ttl = server.run({"PTTL", keys.elements[0].text}).integer;
  EXPECT_GT(ttl, 0);
  // The expiry is at most 30 minutes, two 15-minute windows.
  EXPECT_LE(ttl, 30 * 60 * 1000);
  first.reset(key);
  EXPECT_EQ(second.count(key, 15min), 0u);

  // Away, each counts on its own: up to the limit, then refused, never all refused.
  server.stop();
  // With Redis stopped and a limit of 2, two calls pass and the third is refused, so the limiter
  // neither refuses everything nor lets everything through.
  EXPECT_TRUE(first.allow(key, 2, 15min));
  EXPECT_TRUE(first.allow(key, 2, 15min));
  EXPECT_FALSE(first.allow(key, 2, 15min));
  EXPECT_FALSE(outage.reachable());

  // Back, the counts are Redis's again.
  server.start();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Calling count makes the client try Redis again; the loop ends once the OutageLog sees Redis or
  // after 30 seconds.
  while (!outage.reachable() && std::chrono::steady_clock::now() < deadline) {
    second.count(key, 15min);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(outage.reachable());
  EXPECT_TRUE(second.allow(key, 2, 15min));
  // The calls made during the outage never reached Redis, which was reset to 0, so after second's
  // one allow, first reads 1.
  EXPECT_EQ(first.count(key, 15min), 1u);
}

}  // namespace
}  // namespace tovu::testing
