#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <future>

#include "api.hpp"

namespace tovu::testing {
namespace {

using namespace std::chrono_literals;

const nlohmann::json kSignIn = {{"email", "ana@example.com"}, {"password", kPassword}};

TEST(HashingPool, HealthStaysFastWhileEightClientsSignIn) {
  ServiceProcess service;  // two I/O threads, two hashing threads
  sign_up(Api(service), "ana@example.com");

  // Eight clients, each from its own address, sign in five times each.
  std::atomic<int> active{8};
  std::vector<std::future<std::vector<long>>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::async(std::launch::async, [&, i] {
      const Api api(service, "127.0.0." + std::to_string(11 + i));
      std::vector<long> statuses;
      for (int round = 0; round < 5; ++round)
        statuses.push_back(api.post("/auth", kSignIn).status);
      --active;
      return statuses;
    }));
  }
  // The health check, again and again, as long as the sign-ins go on.
  std::vector<double> latencies;
  const std::string health = service.base_url() + "/api/health";
  while (active > 0) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(http_request("GET", health).status, 200);
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
  }
  for (auto& client : clients)
    EXPECT_EQ(client.get(), std::vector<long>(5, 200));

  ASSERT_GE(latencies.size(), 20u);
  std::sort(latencies.begin(), latencies.end());
  const double p99 = latencies[(latencies.size() * 99 + 99) / 100 - 1];
  // Hashing on the I/O threads made this hundreds of milliseconds.
  EXPECT_LT(p99, 100.0) << latencies.size() << " checks, slowest " << latencies.back() << " ms";
}

TEST(HashingPool, AFullQueueAnswers503WithRetryAfter) {
  ServiceProcess service({"--worker-threads", "1", "--worker-queue", "1"});
  sign_up(Api(service), "ana@example.com");
  std::vector<std::future<HttpResult>> burst;
  for (int i = 0; i < 12; ++i)
    burst.push_back(std::async(std::launch::async, [&, i] {
      return Api(service, "127.0.0." + std::to_string(31 + i)).post("/auth", kSignIn);
    }));
  int signed_in = 0;
  int busy = 0;
  for (auto& call : burst) {
    const HttpResult result = call.get();
    if (result.status == 200) {
      ++signed_in;
    } else {
      EXPECT_EQ(result.status, 503) << result.body;
      EXPECT_EQ(result.header("retry-after"), "1");
      EXPECT_TRUE(result.json().contains("message"));
      ++busy;
    }
  }
  EXPECT_GE(signed_in, 1);
  EXPECT_GE(busy, 1);
  // Once the burst is over the pool takes work again.
  EXPECT_EQ(Api(service).post("/auth", kSignIn).status, 200);
}

}  // namespace
}  // namespace tovu::testing
