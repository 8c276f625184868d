#include <gtest/gtest.h>
#include <future>

#include "api.hpp"
#include "fake_smtp_relay.hpp"

namespace tovu::testing {
namespace {

using namespace std::chrono_literals;
using Mode = FakeSmtpRelay::Mode;

nlohmann::json sign_up_body(const std::string& email) {
  return {{"name", "Ana"},
          {"email", email},
          {"phone", "+5511999990000"},
          {"password", kPassword},
          {"lang", "pt-BR"}};
}

// Recipients of the relay's messages ("To: x" lines), sorted.
std::vector<std::string> recipients(const FakeSmtpRelay& relay) {
  std::vector<std::string> found;
  for (const auto& message : relay.messages())
    found.push_back(find_in(message, R"(To: (\S+)\r\n)"));
  std::sort(found.begin(), found.end());
  return found;
}

bool wait_for_number(const ServiceProcess& service, const std::string& sql, int64_t expected) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (query_number(service.data_dir(), sql) != expected) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The time a call takes, in milliseconds, with its answer.
template <typename Call>
std::pair<long, HttpResult> timed(Call call) {
  const auto started = std::chrono::steady_clock::now();
  HttpResult result = call();
  return {static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count()),
          result};
}

TEST(MailOutbox, ARelaySlowToGreetDelaysOnlyTheMail) {
  FakeSmtpRelay relay;
  ServiceProcess service({"--smtp-url", relay.url()});
  Api api(service);
  const SignedIn ana = sign_up(api, "ana@example.com");
  ASSERT_TRUE(relay.wait_for_messages(1, 20s));

  relay.set_mode(Mode::stall);
  std::vector<std::future<HttpResult>> sign_ups;
  for (const char* email : {"bia@example.com", "caio@example.com", "dani@example.com"})
    sign_ups.push_back(std::async(
        std::launch::async, [&api, email] { return api.post("/user", sign_up_body(email)); }));
  for (auto& sign_up : sign_ups)
    EXPECT_EQ(sign_up.get().status, 201);
  ASSERT_TRUE(relay.wait_for_stalled(1, 20s));

  // While delivery waits on the relay, other people's writes and the health check answer at
  // once (a held write lock made writes fail after 5 s; held I/O threads stalled everything).
  const auto [write_ms, write] = timed([&] {
    return api.post("/user-theme", {{"theme", "dark"}}, ana.token);
  });
  EXPECT_EQ(write.status, 200) << write.body;
  EXPECT_LT(write_ms, 2000);
  const auto [health_ms, health] = timed([&] { return api.get("/health"); });
  EXPECT_EQ(health.status, 200);
  EXPECT_LT(health_ms, 2000);
  EXPECT_EQ(relay.messages().size(), 1u);

  relay.set_mode(Mode::serve);
  ASSERT_TRUE(relay.wait_for_messages(4, 60s));
  EXPECT_EQ(recipients(relay), (std::vector<std::string>{"ana@example.com", "bia@example.com",
                                                         "caio@example.com", "dani@example.com"}));
  EXPECT_TRUE(wait_for_number(service, "SELECT COUNT(*) FROM jobs", 0));
}

TEST(MailOutbox, ASignUpThatFailsAtCommitLeavesNoMail) {
  ServiceProcess service;
  Api api(service);
  // The commit of this one sign-up fails, as on a full disk: a deferred constraint is broken.
  const std::string sabotage =
      "CREATE TABLE sabotage (user_id BIGINT REFERENCES users(id) DEFERRABLE INITIALLY "
      "DEFERRED);";
  run_sql(service.data_dir(),
          sabotage + (testing_postgresql()
                          ? "CREATE FUNCTION sabotage() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN INSERT INTO sabotage VALUES (-1); RETURN NEW; END $$;"
                            "CREATE TRIGGER sabotage_sign_up AFTER INSERT ON users FOR EACH ROW "
                            "WHEN (NEW.email = 'doomed@example.com') EXECUTE FUNCTION sabotage();"
                          : "CREATE TRIGGER sabotage_sign_up AFTER INSERT ON users WHEN NEW.email "
                            "= 'doomed@example.com' BEGIN INSERT INTO sabotage VALUES (-1); END;"));
  EXPECT_EQ(api.post("/user", sign_up_body("doomed@example.com")).status, 500);
  EXPECT_EQ(query_number(service.data_dir(), "SELECT COUNT(*) FROM users"), 0);

  // Mail goes out in order, so once the next sign-up's mail is out, an earlier one would be too.
  sign_up(api, "bia@example.com");
  const std::string mail = wait_for_mail(service.data_dir(), 1);
  EXPECT_NE(mail.find("To: bia@example.com"), std::string::npos) << mail;
  EXPECT_EQ(mail_count(service.data_dir()), 1u);
}

TEST(MailOutbox, QueuedMailSurvivesAKillAndGoesOutAfterRestart) {
  FakeSmtpRelay relay(Mode::refuse);
  ServiceProcess service({"--smtp-url", relay.url()});
  Api api(service);
  for (const char* email : {"ana@example.com", "bia@example.com", "caio@example.com"})
    ASSERT_EQ(api.post("/user", sign_up_body(email)).status, 201);
  // Every mail was tried once and went back to the queue.
  ASSERT_TRUE(wait_for_number(
      service, "SELECT COUNT(*) FROM jobs WHERE kind = 'mail' AND attempts >= 1", 3));

  service.kill_hard();
  relay.set_mode(Mode::serve);
  service.restart();
  // A mail caught mid-delivery by the kill waits for its lease to run out (30 s).
  ASSERT_TRUE(relay.wait_for_messages(3, 90s));
  EXPECT_EQ(recipients(relay),
            (std::vector<std::string>{"ana@example.com", "bia@example.com", "caio@example.com"}));
  EXPECT_TRUE(wait_for_number(service, "SELECT COUNT(*) FROM jobs", 0));
}

}  // namespace
}  // namespace tovu::testing
