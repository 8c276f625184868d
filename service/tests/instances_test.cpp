#include <gtest/gtest.h>
#include <signal.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "api.hpp"
#include "realtime/events_api.hpp"
#include "realtime/signature.hpp"
#include "realtime_client.hpp"
#include "redis/connection.hpp"
#include "redis_server.hpp"
#include "settings.hpp"

namespace tovu::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// A command to the Redis at `url`, on a connection of its own.
redis::Reply redis_command(const std::string& url, const std::vector<std::string>& command) {
  redis::Connection connection(redis::parse_url(url), 5s);
  return connection.run(command);
}

// Publishes through the service's HTTP events API, signed as a server-side publisher would.
long publish_via_events_api(const ServiceProcess& service, const std::string& app_id,
                            const Json& event) {
  const std::string path = "/apps/" + app_id + "/events";
  const std::string body = event.dump();
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::string query = std::string("auth_key=") + kDefaultRealtimeKey +
                      "&auth_timestamp=" + std::to_string(now) +
                      "&auth_version=1.0&body_md5=" + realtime::md5_hex(body);
  const std::string signature = realtime::hmac_sha256_hex(
      realtime_secret(service.data_dir()), realtime::request_string_to_sign("POST", path, query));
  query += "&auth_signature=" + signature;
  return http_request("POST", service.base_url() + path + "?" + query, body,
                      {"Content-Type: application/json"})
      .status;
}

// A presence subscription's channel data.
Json presence_member(const std::string& id, const std::string& name) {
  return {{"user_id", id}, {"user_info", {{"name", name}}}};
}

// Two instances of one deployment: one data directory, one Redis. Tests that only need some
// Redis use the one `./tovu test` provides, under an application id of their own so that their
// keys and channel are theirs; the others start their own.
class InstancesTest : public ::testing::Test {
 protected:
  void SetUp() override { start(/*own_redis=*/false); }

  void start(bool own_redis) {
    auto shared = RedisServer::shared_url();
    if (own_redis || !shared) {
      own_redis_ = std::make_unique<RedisServer>();
      redis_url_ = own_redis_->url();
    } else {
      redis_url_ = *shared;
    }
    app_id_ = "instances" + std::to_string(::getpid()) +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    a_ = std::make_unique<ServiceProcess>(instance_args(), launcher());
    b_ = std::make_unique<ServiceProcess>(SharedStorage{*a_}, instance_args());
    secret_ = realtime_secret(a_->data_dir());
    wait_for_listeners(2);
  }

  void TearDown() override {
    b_.reset();
    a_.reset();
  }

  // What runs A: the service itself unless a test wants its log.
  virtual std::vector<std::string> launcher() { return {}; }

  std::vector<std::string> instance_args() const {
    return {"--redis-url", redis_url_, "--realtime-app-id", app_id_};
  }

  // Instances take events from Redis once subscribed; until then nothing reaches them.
  void wait_for_listeners(long count) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto reply = redis_command(redis_url_, {"PUBSUB", "NUMSUB", events_channel()});
      if (reply.elements.size() == 2 && reply.elements[1].integer >= count)
        return;
      std::this_thread::sleep_for(20ms);
    }
    FAIL() << "the instances did not subscribe to " << events_channel();
  }

  std::string events_channel() const { return "tovu:" + app_id_ + ":events"; }

  void publish_on(const ServiceProcess& service, const std::string& channel,
                  const std::string& name, const Json& data, const std::string& socket_id = {}) {
    Json event = {{"name", name}, {"channels", {channel}}, {"data", data.dump()}};
    if (!socket_id.empty())
      event["socket_id"] = socket_id;
    EXPECT_EQ(publish_via_events_api(service, app_id_, event), 200);
  }

  // The presence roster's user ids, as a new connection of `user_id` on `service` is told.
  // A user who is a member already, so that nobody is told of this connection.
  Json roster_ids(const ServiceProcess& service, const std::string& channel,
                  const std::string& user_id) {
    RealtimeClient client(service.base_url());
    return client.subscribe(channel, secret_,
                            presence_member(user_id, "Observadora"))["presence"]["ids"];
  }

  std::unique_ptr<RedisServer> own_redis_;
  std::string redis_url_;
  std::string app_id_;
  std::unique_ptr<ServiceProcess> a_;
  std::unique_ptr<ServiceProcess> b_;
  std::string secret_;
};

TEST_F(InstancesTest, AnAccountMadeOnOneInstanceSignsInAndReadsOnTheOther) {
  const Api on_a(*a_);
  const Api on_b(*b_);
  const SignedIn ana = sign_up(on_a, "ana@example.com");
  const HttpResult me = on_b.get("/auth/me", ana.token);
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json()["email"], "ana@example.com");
  const HttpResult again = on_b.post("/auth", {{"email", ana.email}, {"password", kPassword}});
  EXPECT_EQ(again.status, 200) << again.body;
}

TEST_F(InstancesTest, ARequestToOneInstanceReachesSocketsOnTheOtherButNotTheRequesters) {
  const Api on_a(*a_);
  const SignedIn ana = sign_up(on_a, "ana@example.com");
  auto company = on_a.post("/enterprise",
                           {{"name", "Acme"},
                            {"description", "d"},
                            {"photo", ""},
                            {"links", Json::array()},
                            {"is_new_enterprise", true}},
                           ana.token);
  ASSERT_EQ(company.status, 201) << company.body;
  const std::string channel =
      "private-enterprise." + std::to_string(company.json()["enterprise"]["id"].get<int64_t>());

  RealtimeClient watcher(b_->base_url());    // another window, on B
  RealtimeClient requester(b_->base_url());  // the window that makes the request, on B too
  RealtimeClient local(a_->base_url());      // a window on A, where the request is served
  for (auto* client : {&watcher, &requester, &local})
    client->subscribe(channel, secret_);

  const auto status = on_a.post("/users/status", {{"status", "absent"}}, ana.token,
                                {"X-Socket-ID: " + requester.socket_id()});
  ASSERT_EQ(status.status, 200) << status.body;
  for (auto* client : {&watcher, &local}) {
    auto event = client->next("toggle.user.status");
    ASSERT_TRUE(event) << "no status event on " << client->socket_id();
    EXPECT_EQ(event->at("data")["status"], "absent");
    EXPECT_EQ(event->at("data")["user_id"], ana.id);
  }
  // The next change excludes nobody; the requester gets that one and nothing before it.
  ASSERT_EQ(on_a.post("/users/status", {{"status", "online"}}, ana.token).status, 200);
  auto first = requester.next("toggle.user.status");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->at("data")["status"], "online");
}

TEST_F(InstancesTest, EventsApiAndClientEventsCrossInstances) {
  RealtimeClient on_a(a_->base_url());
  RealtimeClient on_b(b_->base_url());
  RealtimeClient left_out(b_->base_url());
  for (auto* client : {&on_a, &on_b, &left_out})
    client->subscribe("private-room", secret_);

  publish_on(*a_, "private-room", "note.saved", {{"n", 1}}, left_out.socket_id());
  publish_on(*a_, "private-room", "note.saved", {{"n", 2}});
  for (auto* client : {&on_a, &on_b}) {
    auto event = client->next("note.saved");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->at("data")["n"], 1);
  }
  auto first_for_left_out = left_out.next("note.saved");
  ASSERT_TRUE(first_for_left_out);
  EXPECT_EQ(first_for_left_out->at("data")["n"], 2);

  on_a.send({{"event", "client-typing"}, {"channel", "private-room"}, {"data", {{"who", "ana"}}}});
  auto typing = on_b.next("client-typing", 20s, "private-room");
  ASSERT_TRUE(typing);
  EXPECT_EQ(typing->at("data")["who"], "ana");
}

TEST_F(InstancesTest, PresenceListsEachUserOnceEverywhereAndForgetsAKilledInstance) {
  const std::string channel = "presence-enterprise.42";
  RealtimeClient observer(a_->base_url());
  EXPECT_EQ(observer.subscribe(channel, secret_, presence_member("9", "Bia"))["presence"]["ids"],
            Json::array({"9"}));

  // Ana: two windows on B, one on A; one member, announced once.
  RealtimeClient ana_b1(b_->base_url());
  RealtimeClient ana_b2(b_->base_url());
  RealtimeClient ana_a(a_->base_url());
  ana_b1.subscribe(channel, secret_, presence_member("7", "Ana"));
  auto added = observer.next("pusher_internal:member_added", 20s, channel);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->at("data"), presence_member("7", "Ana"));
  ana_b2.subscribe(channel, secret_, presence_member("7", "Ana"));
  const Json ana_on_a = ana_a.subscribe(channel, secret_, presence_member("7", "Ana"));
  EXPECT_EQ(ana_on_a["presence"]["ids"], Json::array({"7", "9"}));
  EXPECT_EQ(ana_on_a["presence"]["hash"]["9"]["name"], "Bia");

  // Carla, only on B. Her arrival is the next announcement: none came for Ana's other windows.
  RealtimeClient carla(b_->base_url());
  carla.subscribe(channel, secret_, presence_member("8", "Carla"));
  added = observer.next("pusher_internal:member_added", 20s, channel);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->at("data")["user_id"], "8");
  EXPECT_EQ(roster_ids(*a_, channel, "9"), Json::array({"7", "8", "9"}));

  // B dies without a word. Carla goes from A's list once B's key lapses; Ana stays through
  // her window on A.
  b_->kill_hard();
  auto removed = observer.next("pusher_internal:member_removed", 60s, channel);
  ASSERT_TRUE(removed) << "the members of the killed instance were never removed";
  EXPECT_EQ(removed->at("data")["user_id"], "8");
  EXPECT_EQ(roster_ids(*a_, channel, "9"), Json::array({"7", "9"}));
  EXPECT_FALSE(observer.next("pusher_internal:member_removed", 0ms, channel));
}

TEST_F(InstancesTest, LosingAnEnvironmentEndsItsSubscriptionsOnEveryInstance) {
  const Api on_a(*a_);
  const SignedIn dona = sign_up(on_a, "dona@example.com", "Dona");
  const SignedIn bia = sign_up(on_a, "bia@example.com", "Bia");
  const SignedIn caio = sign_up(on_a, "caio@example.com", "Caio");
  const auto company = on_a.post("/enterprise",
                                 {{"name", "Acme"},
                                  {"description", ""},
                                  {"photo", ""},
                                  {"links", Json::array()},
                                  {"is_new_enterprise", true}},
                                 dona.token);
  ASSERT_EQ(company.status, 201) << company.body;
  const int64_t company_id = company.json()["enterprise"]["id"];
  for (int64_t member : {bia.id, caio.id}) {
    run_sql(a_->data_dir(),
            "INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) VALUES (" +
                std::to_string(company_id) + ", " + std::to_string(member) +
                ", 'member', '2026-01-01T00:00:00.000000Z')");
  }
  const auto created = on_a.post(
      "/environment", {{"name", "Mural"}, {"enterprise_id", company_id}, {"permission", "public"}},
      dona.token);
  ASSERT_EQ(created.status, 201) << created.body;
  const int64_t environment_id = created.json()["environment"]["id"];
  const std::string channel = "private-enterprise." + std::to_string(company_id) + ".environment." +
                              std::to_string(environment_id);
  const auto signed_for = [](int64_t user) { return Json{{"user_id", std::to_string(user)}}; };
  const auto listen = [&](RealtimeClient& client, int64_t user) {
    client.subscribe(channel, secret_, signed_for(user));
    client.subscribe("private-user." + std::to_string(user), secret_, signed_for(user));
  };

  // Dona watches on B. The grant's own event reaches B through Redis after the request answers:
  // Bia and Caio start listening only once Dona has it, so it is not taken for later news.
  RealtimeClient dona_b(b_->base_url());
  listen(dona_b, dona.id);
  ASSERT_EQ(
      on_a.post("/permission-environment",
                {{"environment_id", environment_id}, {"user_id", bia.id}, {"permission", "view"}},
                dona.token)
          .status,
      200);
  ASSERT_TRUE(dona_b.next("environment.permission.updated", 20s, channel));

  // Bia (explicit) and Caio (a company member of a public environment) listen on B, each
  // signed for themselves as /broadcasting/auth signs.
  RealtimeClient bia_b(b_->base_url());
  RealtimeClient caio_b(b_->base_url());
  listen(bia_b, bia.id);
  listen(caio_b, caio.id);

  // Made private on A: Caio alone hears that he is out.
  ASSERT_EQ(on_a.post("/environment/update-permission",
                      {{"environment_id", environment_id}, {"permission", "private"}}, dona.token)
                .status,
            200);
  auto caio_out = caio_b.next("environment.permission.updated", 20s, channel);
  ASSERT_TRUE(caio_out);
  EXPECT_EQ(caio_out->at("data"), Json({{"environment_id", environment_id},
                                        {"user_id", caio.id},
                                        {"role_environment", nullptr}}));
  // The members left get the private record; Caio, out first, never does (checked below).
  ASSERT_TRUE(bia_b.next("environment.updated", 20s, channel));
  ASSERT_TRUE(dona_b.next("environment.updated", 20s, channel));
  // Removed on A: Bia hears it, and so does everyone still on the channel.
  ASSERT_EQ(on_a.post("/permission-environment/delete",
                      {{"environment_id", environment_id}, {"user_id", bia.id}}, dona.token)
                .status,
            200);
  auto bia_out = bia_b.next("environment.permission.updated", 20s, channel);
  ASSERT_TRUE(bia_out);
  EXPECT_EQ(bia_out->at("data")["user_id"], bia.id) << "Caio's news reached Bia";
  auto seen_by_dona = dona_b.next("environment.permission.updated", 20s, channel);
  ASSERT_TRUE(seen_by_dona);
  EXPECT_EQ(seen_by_dona->at("data")["user_id"], bia.id) << "Caio's news reached Dona";

  // From now on the channel reaches Dona only. A marker on each one's own channel, published
  // after the change, arrives after anything the change would have sent them.
  const auto renamed = on_a.call("PUT", "/environment/" + std::to_string(environment_id),
                                 {{"name", "Mural novo"}}, dona.token);
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  ASSERT_TRUE(dona_b.next("environment.updated", 20s, channel));
  for (auto [client, user] : {std::pair{&bia_b, bia.id}, {&caio_b, caio.id}}) {
    const std::string own = "private-user." + std::to_string(user);
    publish_on(*a_, own, "marker", Json::object());
    ASSERT_TRUE(client->next("marker", 20s, own));
    EXPECT_FALSE(client->next("environment.updated", 0ms, channel)) << "user " << user;
    EXPECT_FALSE(client->next("environment.permission.updated", 0ms, channel)) << "user " << user;
  }
}

TEST_F(InstancesTest, FailedSignInsCountTogetherAcrossInstances) {
  const Api on_a(*a_, "127.0.0.3");
  const Api on_b(*b_, "127.0.0.3");
  sign_up(Api(*a_, "127.0.0.2"), "dona@example.com");
  const Json wrong = {{"email", "dona@example.com"}, {"password", "chute-123"}};
  int failures = 0;
  long last = 0;
  for (int attempt = 0; attempt < 30; ++attempt) {
    last = (attempt % 2 == 0 ? on_a : on_b).post("/auth", wrong).status;
    if (last != 401)
      break;
    ++failures;
  }
  // The same limit as one instance (10 per account and source), not 10 on each.
  EXPECT_EQ(failures, 10);
  EXPECT_EQ(last, 429);
  EXPECT_EQ(on_a.post("/auth", wrong).status, 429);
  EXPECT_EQ(on_b.post("/auth", wrong).status, 429);
}

// Redis goes down and comes back while both instances run. A's standard error is kept to
// count what it says about the outage.
class RedisOutageTest : public InstancesTest {
 protected:
  void SetUp() override {
    log_dir_ = make_temp_dir("tovu-instances-log-");
    start(/*own_redis=*/true);
  }
  void TearDown() override {
    InstancesTest::TearDown();
    std::filesystem::remove_all(log_dir_);
  }

  std::vector<std::string> launcher() override {
    return {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>" + (log_dir_ / "a.log").string()};
  }

  size_t log_lines_with(const std::string& text) const {
    std::ifstream log(log_dir_ / "a.log");
    size_t count = 0;
    for (std::string line; std::getline(log, line);)
      count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

  std::filesystem::path log_dir_;
};

TEST_F(RedisOutageTest, LocalDeliveryGoesOnAndCrossDeliveryResumes) {
  RealtimeClient on_a(a_->base_url());
  RealtimeClient on_b(b_->base_url());
  on_a.subscribe("updates");
  on_b.subscribe("updates");
  RealtimeClient ana_on_b(b_->base_url());
  ana_on_b.subscribe("presence-room", secret_, presence_member("7", "Ana"));

  own_redis_->stop();
  // The instance's own connections still get its events, and both instances serve requests.
  publish_on(*a_, "updates", "during.outage", {{"n", 1}});
  auto local = on_a.next("during.outage");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->at("data")["n"], 1);
  for (const auto* service : {a_.get(), b_.get()})
    EXPECT_EQ(http_request("GET", service->base_url() + "/api/health").status, 200);
  // Rate limits count in the process meanwhile: neither every sign-in refused nor none.
  const Api on_b_api(*b_, "127.0.0.4");
  int failures = 0;
  long last = 0;
  for (int attempt = 0; attempt < 15 && last != 429; ++attempt) {
    last =
        on_b_api.post("/auth", {{"email", "nobody@example.com"}, {"password", "x-123456"}}).status;
    failures += last == 401 ? 1 : 0;
  }
  EXPECT_EQ(failures, 10);
  EXPECT_EQ(last, 429);

  own_redis_->start();
  // Events published while nobody listened are gone; new ones cross again once the instances
  // have reconnected.
  std::optional<Json> crossed;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (int n = 0; !crossed && std::chrono::steady_clock::now() < deadline; ++n) {
    publish_on(*a_, "updates", "after.outage", {{"n", n}});
    crossed = on_b.next("after.outage", 500ms);
  }
  ASSERT_TRUE(crossed) << "cross-instance delivery did not resume";

  // B wrote its member again when it subscribed anew, before it took the event above.
  RealtimeClient bia_on_a(a_->base_url());
  EXPECT_EQ(
      bia_on_a.subscribe("presence-room", secret_, presence_member("9", "Bia"))["presence"]["ids"],
      Json::array({"7", "9"}));
  for (const auto* service : {a_.get(), b_.get()})
    EXPECT_EQ(http_request("GET", service->base_url() + "/api/health").status, 200);
  EXPECT_EQ(log_lines_with("out of reach"), 1u);
  EXPECT_EQ(log_lines_with("reachable again"), 1u);
}

// Unreachable at start, Redis is not fatal: the instance serves alone, then joins the others.
TEST(RedisStartup, AnInstanceStartsWithoutRedisAndJoinsWhenItAppears) {
  RedisServer redis;
  redis.stop();
  ServiceProcess alone({"--redis-url", redis.url()});
  EXPECT_EQ(http_request("GET", alone.base_url() + "/api/health").status, 200);
  RealtimeClient client(alone.base_url());
  client.subscribe("updates");

  redis.start();
  ServiceProcess other(SharedStorage{alone}, {"--redis-url", redis.url()});
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  long listeners = 0;
  while (listeners < 2 && std::chrono::steady_clock::now() < deadline) {
    auto reply = redis.run({"PUBSUB", "NUMSUB", "tovu:tovu:events"});
    listeners = reply.elements.size() == 2 ? reply.elements[1].integer : 0;
    if (listeners < 2)
      std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(listeners, 2);
  EXPECT_EQ(publish_via_events_api(
                other, "tovu", {{"name", "from.other"}, {"channel", "updates"}, {"data", "{}"}}),
            200);
  EXPECT_TRUE(client.next("from.other"));
}

}  // namespace
}  // namespace tovu::testing
