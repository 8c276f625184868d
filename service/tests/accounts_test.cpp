/*
 * Tests the account flows end to end against a live service process: sign-up with mailed
 * verification, field validation, failed sign-ins and the rate limit, who may see whom,
 * preferences, token idle expiry and malformed requests. Each test gets its own ServiceProcess
 * from the fixture and talks to it over HTTP through Api. Where the HTTP answer alone can't show
 * an effect, the test reads mail and database rows from the process's data directory.
 */
#include <gtest/gtest.h>

#include "api.hpp"

namespace tovu::testing {
namespace {

// Gives each test a fresh service. api_ is built from service_, and members are initialized in
// declaration order, so service_ must stay declared first.
class AccountsTest : public ::testing::Test {
 protected:
  ServiceProcess service_;
  Api api_{service_};
};

TEST_F(AccountsTest, SignUpVerifySignInAndSessions) {
  // The address comes back in the case it was typed in, while the mail below is addressed to its
  // lowercased form.
  const SignedIn ana = sign_up(api_, "Ana.Souza@Example.com");
  EXPECT_EQ(ana.email, "Ana.Souza@Example.com");

  const std::string mail = wait_for_mail(service_.data_dir(), 1);
  EXPECT_NE(mail.find("To: ana.souza@example.com"), std::string::npos) << mail;
  // One mail carries two secrets: the six-digit code for /email/verify-code, and the link's token,
  // which /auth/exchange-code turns into a session.
  const std::string code = find_in(mail, R"(código de verificação é: (\d{6}))");
  const std::string link_code = find_in(mail, R"(email-verified\?token=([A-Za-z0-9_-]+))");
  ASSERT_EQ(code.size(), 6u) << mail;
  ASSERT_FALSE(link_code.empty());

  auto me = api_.get("/auth/me", ana.token);
  ASSERT_EQ(me.status, 200);
  // Before verification the timestamp is null; a new account starts with language pt-BR and
  // presence online.
  EXPECT_TRUE(me.json()["email_verified_at"].is_null());
  EXPECT_EQ(me.json()["preferences"]["language"], "pt-BR");
  EXPECT_EQ(me.json()["presence"]["status"], "online");

  // Picks a code certain to differ from the real one: if the mailed code is 000000, 111111 is sent
  // instead.
  const std::string wrong = code == "000000" ? "111111" : "000000";
  EXPECT_EQ(api_.post("/email/verify-code", {{"code", wrong}}, ana.token).status, 422);
  auto verified = api_.post("/email/verify-code", {{"code", code}}, ana.token);
  ASSERT_EQ(verified.status, 200) << verified.body;
  EXPECT_EQ(verified.json()["verified_via"], "email");
  EXPECT_FALSE(verified.json()["user"]["email_verified_at"].is_null());

  // The link's code signs in once.
  auto exchanged = api_.post("/auth/exchange-code", {{"code", link_code}});
  ASSERT_EQ(exchanged.status, 200) << exchanged.body;
  EXPECT_EQ(exchanged.json()["user"]["id"], ana.id);
  // A second exchange of the same code finds nothing, so the link signs in only once.
  EXPECT_EQ(api_.post("/auth/exchange-code", {{"code", link_code}}).status, 404);

  // Signing out the other sessions leaves this one.
  const std::string other = exchanged.json()["token"];
  EXPECT_EQ(api_.get("/auth/me", other).status, 200);
  // Revokes the session made by the exchange but not the caller's own; /auth/logout then ends the
  // caller's own.
  EXPECT_EQ(api_.post("/auth/logout-others", nlohmann::json::object(), ana.token).status, 200);
  EXPECT_EQ(api_.get("/auth/me", other).status, 401);
  EXPECT_EQ(api_.get("/auth/me", ana.token).status, 200);
  EXPECT_EQ(api_.post("/auth/logout", nlohmann::json::object(), ana.token).status, 200);
  EXPECT_EQ(api_.get("/auth/me", ana.token).status, 401);
}

TEST_F(AccountsTest, SignUpNamesEveryRejectedField) {
  // Four bad fields at once; the 422 must name all four rather than stop at the first.
  auto answer = api_.post(
      "/user",
      {{"name", ""}, {"email", "not-an-address"}, {"phone", "11999"}, {"password", "onlyletters"}});
  ASSERT_EQ(answer.status, 422);
  const auto body = answer.json();
  std::set<std::string> fields;
  for (const auto& entry : body["error"]["fields"])
    fields.insert(entry["field"]);
  EXPECT_EQ(fields, (std::set<std::string>{"name", "email", "phone", "password"}));

  sign_up(api_, "bia@example.com");
  // Same address as an existing account but in different case, so the duplicate check ignores
  // case.
  auto duplicate = api_.post("/user", {{"name", "Bia"},
                                       {"email", "BIA@example.com"},
                                       {"phone", "+5511988887777"},
                                       {"password", kPassword}});
  ASSERT_EQ(duplicate.status, 422);
  EXPECT_EQ(duplicate.json()["error"]["fields"][0]["field"], "email");
}

TEST_F(AccountsTest, WrongPasswordAndRateLimit) {
  sign_up(api_, "caio@example.com");
  auto wrong = api_.post("/auth", {{"email", "caio@example.com"}, {"password", "nope"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_FALSE(wrong.json().contains("token"));
  // An unknown address gets the same 401 as a wrong password.
  EXPECT_EQ(api_.post("/auth", {{"email", "ghost@example.com"}, {"password", "x"}}).status, 401);
  long last = 0;
  // Up to 12 more wrong passwords, stopping at the first 429, so the limit must trip within them.
  for (int attempt = 0; attempt < 12 && last != 429; ++attempt) {
    last = api_.post("/auth", {{"email", "caio@example.com"}, {"password", "nope"}}).status;
  }
  EXPECT_EQ(last, 429);
  // Even the right password waits out the limit.
  EXPECT_EQ(api_.post("/auth", {{"email", "caio@example.com"}, {"password", kPassword}}).status,
            429);
}

TEST_F(AccountsTest, SeesOnlyPeopleOfSharedCompanies) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const SignedIn bia = sign_up(api_, "bia@example.com");
  // Ana may read herself but not Bia, who shares no company with her; with no token the answer is
  // 401.
  EXPECT_EQ(api_.get("/user/" + std::to_string(ana.id), ana.token).status, 200);
  EXPECT_EQ(api_.get("/user/" + std::to_string(bia.id), ana.token).status, 403);
  EXPECT_EQ(api_.get("/user/" + std::to_string(bia.id)).status, 401);
}

TEST_F(AccountsTest, PreferencesAreValidatedAndKept) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  struct Case {
    std::string path;
    nlohmann::json body;
    long status;
  };
  // Cases run in turn on one account; the accepted language en_US later reads back as en, and the
  // accepted theme dark is kept.
  const std::vector<Case> cases = {
      {"/user-language", {{"language", "en_US"}}, 200},
      {"/user-language", {{"language", "klingon"}}, 422},
      {"/user-language", {{"language", 7}}, 422},
      {"/user-theme", {{"theme", "dark"}}, 200},
      {"/user-theme", {{"theme", "purple"}}, 422},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.body.dump());
    EXPECT_EQ(api_.post(c.path, c.body, ana.token).status, c.status);
  }
  EXPECT_EQ(api_.get("/user-language", ana.token).json()["language"], "en");
  EXPECT_EQ(api_.get("/user-theme", ana.token).json()["desktop_theme"], "dark");
  EXPECT_EQ(api_.get("/auth/me", ana.token).json()["preferences"]["desktop_theme"], "dark");
}

// A token's last use is written at most hourly; a token unused for the idle span stops working.
TEST_F(AccountsTest, TokensRecordTheirUseAndExpireAfterDaysUnused) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  // Reads last_used_at of the newest token row, which is taken to be ana's sign-up token.
  const auto last_used = [&] {
    return sql_value(service_.data_dir(),
                     "SELECT last_used_at FROM access_tokens WHERE id = "
                     "(SELECT MAX(id) FROM access_tokens)");
  };
  const auto set_last_used = [&](std::chrono::system_clock::duration ago) {
    run_sql(service_.data_dir(), "UPDATE access_tokens SET last_used_at = " + sql_time_ago(ago) +
                                     " WHERE id = (SELECT MAX(id) FROM access_tokens)");
  };
  ASSERT_EQ(api_.get("/user-language", ana.token).status, 200);
  const auto first_use = last_used();
  ASSERT_TRUE(first_use.has_value());

  // Backdated by 30 minutes: a use inside the hour leaves the column untouched, so the value read
  // stays equal.
  set_last_used(std::chrono::minutes(30));
  const auto half_hour_ago = last_used();
  EXPECT_EQ(api_.get("/user-language", ana.token).status, 200);
  EXPECT_EQ(last_used(), half_hour_ago);  // not written again within the hour

  // At 89 days unused the token still works, and that use writes a fresh time later than the
  // first.
  set_last_used(std::chrono::days(89));
  EXPECT_EQ(api_.get("/user-language", ana.token).status, 200);
  EXPECT_GT(*last_used(), *first_use);  // renewed

  // At 91 days it is refused and its row deleted; with 89 days passing, the default idle span lies
  // between the two.
  set_last_used(std::chrono::days(91));
  EXPECT_EQ(api_.get("/user-language", ana.token).status, 401);
  EXPECT_EQ(sql_value(service_.data_dir(), "SELECT COUNT(*) FROM access_tokens"), "0");

  // A second service with a 10-day span: a token created 11 days ago and never used is refused, so
  // the creation time counts when no use is recorded.
  ServiceProcess strict({"--token-idle-days", "10"});
  const Api strict_api(strict);
  const SignedIn bia = sign_up(strict_api, "bia@example.com");
  run_sql(strict.data_dir(), "UPDATE access_tokens SET created_at = " +
                                 sql_time_ago(std::chrono::days(11)) + ", last_used_at = NULL");
  EXPECT_EQ(strict_api.get("/user-language", bia.token).status, 401);
}

TEST_F(AccountsTest, BadRequestsGetTheContractAnswersAndServiceGoesOn) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const std::string base = service_.base_url() + "/api";
  auto malformed =
      http_request("POST", base + "/auth", "{not json", {"Content-Type: application/json"});
  EXPECT_EQ(malformed.status, 400);
  EXPECT_TRUE(malformed.json().contains("message"));
  auto wrong_type = api_.post("/auth", {{"email", {1, 2}}, {"password", true}});
  EXPECT_EQ(wrong_type.status, 422);
  EXPECT_EQ(wrong_type.json()["error"]["fields"].size(), 2u);
  // 33 × 1024 × 1024 = 34,603,008 bytes, sent raw, must draw 413 rather than a parse error.
  const std::string huge(33 * 1024 * 1024, 'x');
  EXPECT_EQ(http_request("POST", base + "/auth", huge, {"Content-Type: application/json"}).status,
            413);
  EXPECT_EQ(api_.get("/no/such/route").status, 404);
  // After the 400, 422, 413 and 404 answers the same session still works, so the service kept
  // running.
  EXPECT_EQ(api_.get("/auth/me", ana.token).status, 200);
}

}  // namespace
}  // namespace tovu::testing
