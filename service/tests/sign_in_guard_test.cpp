#include <gtest/gtest.h>

#include "api.hpp"

namespace tovu::testing {
namespace {

using namespace std::chrono_literals;

// Tests speak from several loopback addresses, as from several machines.
class SignInGuardTest : public ::testing::Test {
 protected:
  ServiceProcess service_;
  Api owner_{service_, "127.0.0.2"};
  Api attacker_{service_, "127.0.0.3"};
};

TEST_F(SignInGuardTest, TheOwnerSignsInFromAnotherSourceAfterAnAttackersFailures) {
  sign_up(owner_, "dona@example.com");
  const nlohmann::json wrong = {{"email", "dona@example.com"}, {"password", "chute-123"}};
  const nlohmann::json right = {{"email", "dona@example.com"}, {"password", kPassword}};
  int failures = 0;
  HttpResult last;
  for (int attempt = 0; attempt < 15; ++attempt) {
    last = attacker_.post("/auth", wrong);
    if (last.status != 401)
      break;
    ++failures;
  }
  EXPECT_EQ(failures, 10);
  EXPECT_EQ(last.status, 429);
  EXPECT_EQ(last.json()["message"], "Muitas tentativas. Aguarde um pouco e tente novamente.");
  // The attacker's source stays refused, even with the right password.
  EXPECT_EQ(attacker_.post("/auth", right).status, 429);

  // The owner gets in from elsewhere; the account's failures only slow the answer down.
  const auto started = std::chrono::steady_clock::now();
  const HttpResult owner = owner_.post("/auth", right);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(owner.status, 200) << owner.body;
  EXPECT_FALSE(owner.json()["token"].get<std::string>().empty());
  EXPECT_GE(took, 900ms);
}

TEST_F(SignInGuardTest, OneSourceGuessingAcrossManyAccountsIsRefused) {
  long last = 0;
  int failures = 0;
  for (int account = 0; account < 40 && last != 429; ++account) {
    last = attacker_
               .post("/auth", {{"email", "pessoa" + std::to_string(account) + "@example.com"},
                               {"password", "chute-123"}})
               .status;
    if (last == 401)
      ++failures;
  }
  EXPECT_EQ(failures, 30);
  EXPECT_EQ(last, 429);
  // Another source is not affected.
  EXPECT_EQ(
      owner_.post("/auth", {{"email", "pessoa0@example.com"}, {"password", "chute-123"}}).status,
      401);
}

}  // namespace
}  // namespace tovu::testing
