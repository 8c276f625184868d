/*
 * Tests presence in two ways: through the HTTP API of a running service, and by calling the
 * silent-connection sweep directly on a migrated database. PresenceTest starts one ServiceProcess
 * per test and builds an Api on it. Its helpers read a user's status from /auth/me and post
 * heartbeats for a named connection. The sweep test builds its own AppContext and replaces publish
 * with a recorder, so the events the sweep emits can be checked for their channels and payloads.
 */
#include <gtest/gtest.h>

#include "api.hpp"
#include "app_context.hpp"
#include "auth/local_rate_limiter.hpp"
#include "core/core_migrations.hpp"
#include "core/presence.hpp"

namespace tovu::testing {
namespace {

class PresenceTest : public ::testing::Test {
 protected:
  // Joins status and away type into one string such as "absent/manual" or "online/-", using "-"
  // when away_type is null, so each step compares a single value.
  std::string status_of(const SignedIn& user) {
    auto me = api_.get("/auth/me", user.token).json();
    return me["status"].get<std::string>() + "/" +
           (me["away_type"].is_null() ? "-" : me["away_type"].get<std::string>());
  }
  // Posts an active web heartbeat for the given connection id and returns only the HTTP status,
  // which is 403 when that id already belongs to another user.
  long heartbeat(const SignedIn& user, const std::string& connection) {
    return api_
        .post("/presence/heartbeat",
              {{"connection_id", connection}, {"device", "web"}, {"state", "active"}}, user.token)
        .status;
  }

  ServiceProcess service_;
  // Declared after service_, so it is constructed once the service it talks to already exists.
  Api api_{service_};
};

TEST_F(PresenceTest, ManualAbsenceOutlivesHeartbeatsAndAutomaticReturns) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  EXPECT_EQ(heartbeat(ana, "tab-1"), 200);
  struct Step {
    std::string what;
    nlohmann::json status_body;  // null: a heartbeat instead
    std::string expected;
  };
  // The steps run in order on the same user, so each expected value depends on the steps before
  // it. The manual absence survives a heartbeat and an automatic return, and only a non-automatic
  // "online" ends it.
  const std::vector<Step> steps = {
      {"automatic absence", {{"status", "absent"}, {"is_auto", true}}, "absent/auto"},
      {"automatic return", {{"status", "online"}, {"is_auto", true}}, "online/-"},
      {"manual absence", {{"status", "absent"}, {"is_auto", false}}, "absent/manual"},
      {"heartbeat", nullptr, "absent/manual"},
      {"automatic return does not end it",
       {{"status", "online"}, {"is_auto", true}},
       "absent/manual"},
      {"the user ends it", {{"status", "online"}, {"is_auto", false}}, "online/-"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.status_body.is_null())
      EXPECT_EQ(heartbeat(ana, "tab-1"), 200);
    else
      EXPECT_EQ(api_.post("/users/status", step.status_body, ana.token).status, 200);
    EXPECT_EQ(status_of(ana), step.expected);
  }
  // "busy" is not an accepted status and gets 422.
  EXPECT_EQ(api_.post("/users/status", {{"status", "busy"}}, ana.token).status, 422);
}

TEST_F(PresenceTest, LastDisconnectGoesOfflineAndConnectionsAreOwned) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const SignedIn bia = sign_up(api_, "bia@example.com");
  EXPECT_EQ(heartbeat(ana, "tab-1"), 200);
  EXPECT_EQ(heartbeat(ana, "tab-2"), 200);
  EXPECT_EQ(heartbeat(bia, "tab-1"), 403);  // another user's connection id
  api_.post("/presence/disconnect", {{"connection_id", "tab-1"}}, ana.token);
  // Ana still has tab-2, so she stays online; only when her last connection is gone does she go
  // offline.
  EXPECT_EQ(status_of(ana), "online/-");
  api_.post("/presence/disconnect", {{"connection_id", "tab-2"}}, ana.token);
  EXPECT_EQ(status_of(ana), "offline/-");
  // Reported activity brings an offline user back online without a heartbeat.
  EXPECT_EQ(api_.post("/user/activity", {{"platform", "web"}, {"active", true}}, ana.token).status,
            200);
  EXPECT_EQ(status_of(ana), "online/-");
}

TEST_F(PresenceTest, NotificationPreferencesMergeAndValidate) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  auto defaults = api_.get("/user-preferences", ana.token).json()["data"]["notifications"];
  EXPECT_EQ(defaults["master_enabled"], true);
  EXPECT_EQ(
      api_.post("/user-preferences", {{"notifications", {{"master_enabled", false}}}}, ana.token)
          .status,
      200);
  // The post sent only master_enabled, and it was merged into the stored preferences:
  // deliver_desktop stays true.
  auto saved = api_.get("/user-preferences", ana.token).json()["data"]["notifications"];
  EXPECT_EQ(saved["master_enabled"], false);
  EXPECT_EQ(saved["deliver_desktop"], true);
  // A value of the wrong type is refused with 422 instead of being stored.
  EXPECT_EQ(
      api_.post("/user-preferences", {{"notifications", {{"master_enabled", "no"}}}}, ana.token)
          .status,
      422);
}

// The sweep runs inside the service every 15 s; here it is called directly on a real database.
TEST(PresenceSweep, SilentConnectionsGoAndTheirUserTurnsOfflineWithAnEvent) {
  const auto dir = make_temp_dir("tovu-sweep-");
  {
    // Declared inside the block, so the database closes before remove_all deletes the directory.
    TestDatabase test_database(dir);
    const auto opened = test_database.open();
    db::Database& database = *opened;
    database.migrate(core::core_migrations());
    auto& db = database.connection();
    // Connection 'old' was last seen far in the past and 'fresh' far in the future, so with a 90 s
    // limit only 'old' is silent, whatever the clock reads. User 1 owns enterprise 7, which
    // decides the channel of the event.
    db.exec_script(
        "INSERT INTO users (id, uuid, name, email, password_hash, created_at, updated_at) VALUES "
        "(1, 'u1', 'Ana', 'ana@x.com', 'h', 'now', 'now'), (2, 'u2', 'Bia', 'bia@x.com', 'h', "
        "'now', 'now');"
        "INSERT INTO enterprises (id, uuid, name, created_at, updated_at) VALUES (7, 'e7', 'Acme', "
        "'now', 'now');"
        "INSERT INTO enterprise_members VALUES (7, 1, 'owner', NULL, 'now');"
        "INSERT INTO presence_connections VALUES ('old', 1, 'web', 'active', "
        "'2000-01-01T00:00:00.000000Z');"
        "INSERT INTO presence_connections VALUES ('fresh', 2, 'web', 'active', "
        "'2999-01-01T00:00:00.000000Z');");
    struct Published {
      std::vector<std::string> channels;
      std::string event;
      nlohmann::json payload;
    };
    std::vector<Published> published;
    jobs::JobRunner job_runner(database);
    auth::LocalRateLimiter limiter;
    AppContext context{database, job_runner, limiter, ""};
    // The recorder appends to published, which lives in the same scope, instead of sending
    // anything.
    context.publish = [&](const auto& channels, const auto& event, const auto& payload,
                          const auto&) {
      published.push_back({channels, event, payload});
    };
    // Connections silent for longer than 90 s are deleted, and a user left with no connection is
    // set offline.
    core::sweep_silent_connections(context, std::chrono::seconds(90));
    EXPECT_EQ(db.query_one("SELECT status FROM users WHERE id = 1")->text("status"), "offline");
    EXPECT_EQ(db.query_one("SELECT status FROM users WHERE id = 2")->text("status"), "online");
    EXPECT_FALSE(db.query_one("SELECT 1 FROM presence_connections WHERE connection_id = 'old'"));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].event, "toggle.user.status");
    // The event goes to the channel of each enterprise the user belongs to; Bia keeps her fresh
    // connection, so nothing is published for her.
    EXPECT_EQ(published[0].channels, std::vector<std::string>{"private-enterprise.7"});
    EXPECT_EQ(published[0].payload["status"], "offline");
    EXPECT_EQ(published[0].payload["user_id"], 1);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovu::testing
