#include <gtest/gtest.h>

#include "api.hpp"

namespace tovu::testing {
namespace {

// Recovery requests answer alike for every address; past the per-source limit, 429.
long request_recovery(const ServiceProcess& service, const std::string& email,
                      const std::string& source) {
  return Api(service, source).post("/account/request-recovery", {{"email", email}}).status;
}

TEST(RateLimitMemory, HugeAndCountlessAddressesLeaveNoLastingMemory) {
  ServiceProcess service;
  for (int i = 0; i < 5; ++i)
    request_recovery(service, "warm" + std::to_string(i) + "@example.com", "127.0.1.250");
  const long before = service.resident_kib();

  // Twenty different 10 MB addresses, spread over sources so that each one is counted.
  const std::string huge = std::string(10 * 1024 * 1024, 'a') + "@example.com";
  for (int i = 0; i < 20; ++i) {
    const long status =
        request_recovery(service, std::to_string(i) + huge, "127.0.1." + std::to_string(1 + i % 4));
    // 200 like any address, or 422 once addresses are bounded before the limiter.
    EXPECT_TRUE(status == 200 || status == 422) << status;
  }
  // Two thousand distinct short ones from a hundred sources.
  for (int i = 0; i < 2000; ++i) {
    const long status = request_recovery(service, "p" + std::to_string(i) + "@example.com",
                                         "127.0.2." + std::to_string(1 + i % 100));
    ASSERT_EQ(status, 200) << i;
  }
  // A source past its limit is refused.
  EXPECT_EQ(request_recovery(service, "p0@example.com", "127.0.2.1"), 429);

  const long grown_kib = service.resident_kib() - before;
  // Keys kept as text grew the process by the whole 200 MB, and the heap kept what the bodies
  // had used.
  EXPECT_LT(grown_kib, 32 * 1024) << "grew by " << grown_kib << " KiB";
  EXPECT_EQ(Api(service).get("/health").status, 200);
}

}  // namespace
}  // namespace tovu::testing
