/*
 * End-to-end tests of password reset and account recovery, each run against a fresh ServiceProcess
 * through an Api bound to it. Codes and links are read from the mails the service writes under its
 * data directory, and wait_for_mail(dir, n) returns the n-th mail once it exists. Sign-up sends a
 * verification mail first, so the mail a test waits for is number 2. Expiry and deletion times are
 * moved with run_sql, which writes the database directly so a test can cross a time limit without
 * waiting for it.
 */
#include <gtest/gtest.h>

#include "api.hpp"

namespace tovu::testing {
namespace {

// Each test gets its own service; api_ is declared after service_, so it is built from a service
// that is already constructed.
class RecoveryTest : public ::testing::Test {
 protected:
  ServiceProcess service_;
  Api api_{service_};
};

TEST_F(RecoveryTest, PasswordResetEndToEnd) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  // Waiting for mail 1 here makes the later wait for mail 2 find the reset mail.
  ASSERT_FALSE(wait_for_mail(service_.data_dir(), 1).empty());  // the verification mail

  // The answer never tells whether the address has an account.
  auto unknown =
      api_.post("/auth/reset-password", {{"email", "ghost@example.com"}, {"lang", "en"}});
  // The two bodies are compared byte for byte, so the answer may carry nothing that differs from
  // one address to another.
  auto known = api_.post("/auth/reset-password", {{"email", "ana@example.com"}, {"lang", "en"}});
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.body, known.body);
  // Requests are handled in order, so once the known address has its mail the unknown one was
  // handled too, without a mail.
  const std::string mail = wait_for_mail(service_.data_dir(), 2);
  // Exactly two mails exist, the verification and Ana's reset; a third would mean the unknown
  // address was mailed.
  EXPECT_EQ(mail_count(service_.data_dir()), 2u);

  EXPECT_NE(mail.find("Subject: Reset your Tovu password"), std::string::npos);
  // The capture is the six-character code of uppercase letters and digits; the assertion below
  // stops the test and prints the mail if it was not found.
  const std::string code = find_in(mail, R"(reset code is: ([A-Z0-9]{6}))");
  ASSERT_EQ(code.size(), 6u) << mail;

  // A code of the right shape that was never issued answers 404.
  EXPECT_EQ(api_.post("/auth/reset-password/validate", {{"token_reset_password", "ZZZZZZ"}}).status,
            404);
  // Lowercasing shows that validation ignores case: a code such as AB12CD is accepted as ab12cd.
  std::string lower = code;
  for (char& c : lower)
    c = static_cast<char>(::tolower(c));
  EXPECT_EQ(api_.post("/auth/reset-password/validate", {{"token_reset_password", lower}}).status,
            200);
  // A too-short password is refused with 422 and leaves the code unspent, since the next call uses
  // the same code and succeeds.
  EXPECT_EQ(
      api_.post("/auth/change-password", {{"token_reset_password", code}, {"password", "123"}})
          .status,
      422);
  EXPECT_EQ(api_.post("/auth/change-password",
                      {{"token_reset_password", code}, {"password", "nova-senha-1"}})
                .status,
            200);
  // The old session is gone, the new password works, the code is spent.
  EXPECT_EQ(api_.get("/auth/me", ana.token).status, 401);
  EXPECT_EQ(api_.post("/auth", {{"email", "ana@example.com"}, {"password", "nova-senha-1"}}).status,
            200);
  // Reusing the spent code answers 404, the same as for a code that was never issued.
  EXPECT_EQ(api_.post("/auth/change-password",
                      {{"token_reset_password", code}, {"password", "outra-senha-2"}})
                .status,
            404);
}

TEST_F(RecoveryTest, ResetTakesOnlyPasswordsThatSignUpTakes) {
  sign_up(api_, "ana@example.com");
  api_.post("/auth/reset-password", {{"email", "ana@example.com"}});
  // The request sent no lang field and the mail came out in Portuguese, hence the Portuguese
  // pattern.
  const std::string code =
      find_in(wait_for_mail(service_.data_dir(), 2), R"(senha é: ([A-Z0-9]{6}))");
  ASSERT_EQ(code.size(), 6u);
  // Each candidate breaks a rule: abc1 and seis66 are under 8 characters, abcdefgh has no digit,
  // 12345678 has no letter, and the last is empty. Each refusal must leave the code usable for the
  // next try.
  for (const std::string password : {"abc1", "seis66", "abcdefgh", "12345678", ""}) {
    SCOPED_TRACE(password);
    auto refused = api_.post("/auth/change-password",
                             {{"token_reset_password", code}, {"password", password}});
    ASSERT_EQ(refused.status, 422);
    EXPECT_EQ(refused.json()["errors"]["password"][0],
              "A senha deve ter ao menos 8 caracteres, com letras e números.");
  }
  // abcdefg1 is exactly 8 characters with letters and a digit, the smallest shape accepted.
  EXPECT_EQ(
      api_.post("/auth/change-password", {{"token_reset_password", code}, {"password", "abcdefg1"}})
          .status,
      200);
}

TEST_F(RecoveryTest, ExpiredResetCodeAnswers410) {
  sign_up(api_, "ana@example.com");
  api_.post("/auth/reset-password", {{"email", "ana@example.com"}});
  const std::string code =
      find_in(wait_for_mail(service_.data_dir(), 2), R"(senha é: ([A-Z0-9]{6}))");
  // Moving every reset code's expiry into the past makes both validate and change-password answer
  // 410, apart from the 404 given for an unknown code.
  run_sql(service_.data_dir(),
          "UPDATE one_time_codes SET expires_at = '2000-01-01T00:00:00.000000Z' WHERE purpose = "
          "'reset_password'");
  EXPECT_EQ(api_.post("/auth/reset-password/validate", {{"token_reset_password", code}}).status,
            410);
  EXPECT_EQ(api_.post("/auth/change-password",
                      {{"token_reset_password", code}, {"password", "nova-senha-1"}})
                .status,
            410);
}

TEST_F(RecoveryTest, AccountBeingDeletedCanBeRecoveredWithinThirtyDays) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  // The UPDATE has no WHERE clause, so every user is marked deleted two days ago; here Ana is the
  // only user.
  run_sql(service_.data_dir(),
          "UPDATE users SET deleted_at = " + sql_time_ago(std::chrono::days(2)));
  EXPECT_EQ(api_.get("/auth/me", ana.token).status, 401);

  auto refused = api_.post("/auth", {{"email", "ana@example.com"}, {"password", kPassword}});
  ASSERT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["can_recover"], true);
  EXPECT_FALSE(refused.json()["deleted_at"].get<std::string>().empty());
  // The 30-day window minus the 2 days already gone leaves 28 days, and the message must state
  // that number.
  EXPECT_NE(refused.json()["message"].get<std::string>().find("28 dias"), std::string::npos)
      << refused.body;

  ASSERT_EQ(api_.post("/account/request-recovery", {{"email", "ana@example.com"}}).status, 200);
  const std::string mail = wait_for_mail(service_.data_dir(), 2);
  const std::string code = find_in(mail, R"(recuperar a conta é: ([A-Z0-9]{6}))");
  // The mail carries a six-character code and a link holding the account's 36-character UUID;
  // recovering needs both.
  const std::string uuid = find_in(mail, R"(recover-account/([0-9a-f-]{36})/)");
  ASSERT_EQ(code.size(), 6u) << mail;
  ASSERT_EQ(uuid.size(), 36u) << mail;

  // A wrong code for a recoverable account answers 403.
  EXPECT_EQ(
      api_.post("/account/recover/validate", {{"email", "ana@example.com"}, {"token", "AAAAAA"}})
          .status,
      403);
  EXPECT_EQ(api_.post("/account/recover/validate", {{"email", "ana@example.com"}, {"token", code}})
                .status,
            200);
  auto recovered = api_.post("/account/recover", {{"uuid", uuid}, {"token", code}});
  ASSERT_EQ(recovered.status, 200) << recovered.body;
  EXPECT_EQ(recovered.json()["user"]["id"], ana.id);
  EXPECT_EQ(api_.get("/auth/me", recovered.json()["token"]).status, 200);
  // A second recover with the same UUID and code answers 400, so the pair works only once.
  EXPECT_EQ(api_.post("/account/recover", {{"uuid", uuid}, {"token", code}}).status, 400);
}

TEST_F(RecoveryTest, RecoveryWindowOfThirtyDaysIsFinal) {
  sign_up(api_, "ana@example.com");
  // At 29 days the account is still inside the window, so the recovery mail is sent.
  run_sql(service_.data_dir(),
          "UPDATE users SET deleted_at = " + sql_time_ago(std::chrono::days(29)));
  api_.post("/account/request-recovery", {{"email", "ana@example.com"}});
  const std::string code =
      find_in(wait_for_mail(service_.data_dir(), 2), R"(recuperar a conta é: ([A-Z0-9]{6}))");
  ASSERT_EQ(code.size(), 6u);
  // Pushing deleted_at to 31 days puts the account past the window. The code issued earlier now
  // answers 410, and signing in answers 401 rather than the 403 given to a recoverable account.
  run_sql(service_.data_dir(),
          "UPDATE users SET deleted_at = " + sql_time_ago(std::chrono::days(31)));
  EXPECT_EQ(api_.post("/account/recover/validate", {{"email", "ana@example.com"}, {"token", code}})
                .status,
            410);
  EXPECT_EQ(api_.post("/auth", {{"email", "ana@example.com"}, {"password", kPassword}}).status,
            401);
}

}  // namespace
}  // namespace tovu::testing
