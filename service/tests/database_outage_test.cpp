#include <gtest/gtest.h>
#include <thread>

#include "api.hpp"
#include "postgres_server.hpp"

namespace tovu::testing {
namespace {

using namespace std::chrono_literals;

// The companies the user belongs to, by name, or the status of a failed answer.
std::vector<std::string> company_names(const Api& api, const SignedIn& user, int* status) {
  auto listed = api.get("/enterprise/user?user_id=" + std::to_string(user.id), user.token);
  *status = listed.status;
  std::vector<std::string> names;
  if (listed.status == 200) {
    const auto body = listed.json();
    for (const auto& company : body["enterprises"])
      names.push_back(company["name"]);
  }
  return names;
}

TEST(DatabaseOutage, RequestsAnswer503WhilePostgresIsAwayAndNothingCommittedIsLost) {
  PostgresServer postgres;
  ServiceProcess service({"--database-url", postgres.url()});
  Api api(service);
  const SignedIn ana = sign_up(api, "ana@example.com");
  auto create = [&](const std::string& name) {
    return api.post("/enterprise", {{"name", name}, {"links", nlohmann::json::array()}}, ana.token);
  };
  for (const char* name : {"Acme", "Beta"})
    ASSERT_EQ(create(name).status, 201);

  postgres.stop();
  int status = 0;
  company_names(api, ana, &status);
  EXPECT_EQ(status, 503);
  const auto refused = create("Gamma");
  EXPECT_EQ(refused.status, 503);
  EXPECT_FALSE(refused.header("retry-after").empty());
  EXPECT_EQ(api.get("/health").status / 100, 2) << "the service itself stays up";

  postgres.start();
  // The next request after the server returns may still meet a connection the restart closed;
  // the one after it must not.
  std::vector<std::string> names = company_names(api, ana, &status);
  for (const auto deadline = std::chrono::steady_clock::now() + 60s;
       status != 200 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
    names = company_names(api, ana, &status);
  }
  ASSERT_EQ(status, 200);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Acme", "Beta"}));
  EXPECT_EQ(create("Gamma").status, 201);
  company_names(api, ana, &status);
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace tovu::testing
