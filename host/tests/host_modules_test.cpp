/*
 * Tests the host's desktop commands and its titlebar-button and chat-notification modules against
 * recording fakes. The HostCommands fixture builds the command table from fake platform services
 * and from real TitlebarButtons and ChatNotifications objects that share those fakes and one
 * RecordingLog sink. It calls each command as the bridge would, after checking its arguments
 * against the table entry. The standalone tests drive the two modules directly: setup binds the
 * application handle that later presses and clicks emit to, and FailingApp shows emit failures
 * turning into warn records through the sink.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "chat_notifications.h"
#include "fake_handles.h"
#include "host_commands.h"
#include "titlebar_buttons.h"

namespace {

using tovu::LogLevel;
using tovu::shell::Json;
using tovu::testing::FakeApp;
using tovu::testing::FakeWindow;

// One sink call, with both views copied into strings so the record outlives the caller's buffers.
struct Record {
  LogLevel level;
  std::string target;
  std::string message;
};

class RecordingLog {
 public:
  // The sink captures `this`, so the RecordingLog must outlive every module it is given; in the
  // fixture `log` is declared before those modules, so it is built before and destroyed after
  // them.
  tovu::LogSink sink() {
    return [this](LogLevel level, std::string_view target, std::string_view message) {
      records.push_back({level, std::string(target), std::string(message)});
    };
  }
  std::vector<Record> records;
};

// An application whose event delivery fails.
class FailingApp final : public tovu::shell::AppHandle {
 public:
  // Finds no window and throws "page gone" on each emit; the tests expect that text inside the
  // warn messages.
  tovu::shell::Window* window(std::string_view) override { return nullptr; }
  void emit(std::string_view, const Json&) override { throw std::runtime_error("page gone"); }
  void post(std::function<void()> task) override { task(); }
  void quit() override {}
};

// The six commands over recording fakes of the desktop.
class HostCommands : public ::testing::Test {
 protected:
  // Checks that the command exists and that check_arguments finds no fault, reporting the command
  // name on failure, then runs it in a context over the fake app and window and returns its
  // answer.
  Json call(const std::string& name, const Json& args) {
    const auto* entry = table.find(name);
    EXPECT_NE(entry, nullptr) << name;
    EXPECT_FALSE(tovu::shell::check_arguments(*entry, args).has_value()) << name;
    tovu::shell::CallContext context{app, window};
    return entry->run(args, context);
  }

  std::shared_ptr<tovu::platform::RecordingLauncherBadge> badge =
      std::make_shared<tovu::platform::RecordingLauncherBadge>();
  std::shared_ptr<tovu::platform::FixedIdleClock> idle =
      std::make_shared<tovu::platform::FixedIdleClock>(12.5);
  std::shared_ptr<tovu::platform::RecordingNativeUrlLauncher> urls =
      std::make_shared<tovu::platform::RecordingNativeUrlLauncher>();
  std::shared_ptr<tovu::platform::RecordingTitlebarLook> look =
      std::make_shared<tovu::platform::RecordingTitlebarLook>();
  std::shared_ptr<tovu::platform::RecordingTitlebarControls> controls =
      std::make_shared<tovu::platform::RecordingTitlebarControls>();
  std::shared_ptr<tovu::platform::RecordingChatNotifier> notifier =
      std::make_shared<tovu::platform::RecordingChatNotifier>();
  RecordingLog log;
  // Shares `controls` with the table, so nav state set through the command and presses on the
  // buttons reach the same recording.
  std::shared_ptr<tovu::TitlebarButtons> titlebar =
      std::make_shared<tovu::TitlebarButtons>(controls, log.sink());
  std::shared_ptr<tovu::ChatNotifications> notifications =
      std::make_shared<tovu::ChatNotifications>(notifier, log.sink());
  tovu::shell::CommandTable table = tovu::host_commands({.desktop = {.badge = badge,
                                                                     .idle = idle,
                                                                     .native_urls = urls,
                                                                     .titlebar_look = look,
                                                                     .titlebar_controls = controls,
                                                                     .notifier = notifier},
                                                         .titlebar = titlebar,
                                                         .notifications = notifications});
  FakeWindow window;
  FakeApp app{window};
};

// The label reaches the badge exactly as sent, leading space included, while an explicit null and
// a missing label both record nullopt, meaning a cleared badge.
TEST_F(HostCommands, BadgeTakesTheLabelUnchangedAndNullOrAbsenceClearsIt) {
  EXPECT_EQ(call("set_dock_badge", {{"label", "3"}}), Json(nullptr));
  call("set_dock_badge", {{"label", " ●"}});
  call("set_dock_badge", {{"label", nullptr}});
  call("set_dock_badge", Json::object());
  const std::vector<std::optional<std::string>> expected{"3", " ●", std::nullopt, std::nullopt};
  EXPECT_EQ(badge->badges, expected);
}

TEST_F(HostCommands, IdleSecondsAndTitlebarColourReachTheDesktop) {
  EXPECT_EQ(call("get_idle_seconds", Json::object()), Json(12.5));
  // Neither the 300 nor the 24.5 is clamped or rounded: the look receives 255.0, 24.5 and 300.0 as
  // doubles.
  EXPECT_EQ(call("set_titlebar_color", {{"r", 255}, {"g", 24.5}, {"b", 300}, {"dark", false}}),
            Json(nullptr));
  ASSERT_EQ(look->applied.size(), 1U);
  const auto& c = look->applied.front();
  EXPECT_EQ(std::tie(c.r, c.g, c.b, c.dark), std::make_tuple(255.0, 24.5, 300.0, false));
}

// Each case clears the recording first; a true answer must come with exactly one launch and a
// false one with none. The cases expect schemed URLs to pass and option-like text, absolute or
// relative paths and the empty string to be refused.
TEST_F(HostCommands, NativeUrlsAreHandedOverOnlyWhenAbsoluteAndNotOptionLike) {
  const struct {
    std::string url;
    bool handed;
  } cases[] = {
      {"slack://open?team=T1", true},
      {"https://example.com/a?b=1", true},
      {"mailto:ana@example.com", true},
      {"-rf", false},
      {"--help=x:y", false},
      {"/etc/passwd", false},
      {"relative/path", false},
      {"", false},
      {"zoommtg://join?x=1", true},
  };
  for (const auto& c : cases) {
    urls->launched.clear();
    EXPECT_EQ(call("open_native_url", {{"url", c.url}}), Json(c.handed)) << c.url;
    EXPECT_EQ(urls->launched.size(), c.handed ? 1U : 0U) << c.url;
  }
  // The URL passes the check but the launcher reports failure, so the answer is false: it is the
  // launcher's result, not only the check.
  urls->result = false;  // the launcher ran and failed
  EXPECT_EQ(call("open_native_url", {{"url", "nosuchscheme:x"}}), Json(false));
}

// Before setup the command still answers null but reaches no controls; after setup the (back,
// forward) pair is recorded.
TEST_F(HostCommands, NavStateIsHarmlessBeforeTheButtonsAndReachesThemAfter) {
  EXPECT_EQ(call("set_nav_enabled", {{"back", false}, {"forward", true}}), Json(nullptr));
  EXPECT_TRUE(controls->states.empty());
  titlebar->setup(window, app);
  call("set_nav_enabled", {{"back", false}, {"forward", true}});
  EXPECT_EQ(controls->states, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(HostCommands, ChatNotificationIsPostedWithEveryFieldAndAnswersTrue) {
  notifications->setup(app);
  const Json args = {{"title", "Ana"},
                     {"body", "oi"},
                     {"route", "/chat/7?m=1"},
                     {"identifier", "n-1"},
                     {"threadId", "7"}};
  EXPECT_EQ(call("send_chat_notification", args), Json(true));
  ASSERT_EQ(notifier->posted.size(), 1U);
  const auto& n = notifier->posted.front();
  EXPECT_EQ(std::tie(n.title, n.body, n.route, n.identifier, n.thread_id),
            std::make_tuple("Ana", "oi", "/chat/7?m=1", "n-1", "7"));
}

// With the service unavailable the command still answers true; the log holds the authorization
// result from setup, then a warn for the failed request.
TEST_F(HostCommands, ChatNotificationAnswersTrueWithoutAService) {
  notifier->available = false;
  notifications->setup(app);
  EXPECT_EQ(
      call("send_chat_notification",
           {{"title", "t"}, {"body", "b"}, {"route", "/r"}, {"identifier", "i"}, {"threadId", ""}}),
      Json(true));
  ASSERT_EQ(log.records.size(), 2U);
  EXPECT_EQ(log.records[0].message, "[TovuNotif] requestAuthorization granted=false");
  EXPECT_EQ(log.records[1].level, LogLevel::warn);
  // rfind from position 0 returning 0 is a prefix test on the message.
  EXPECT_EQ(log.records[1].message.rfind("[TovuNotif] add request failed: ", 0), 0U);
}

// A second setup with another app is ignored: the controls are installed once and every press
// emits only to the first app's window.
TEST(TitlebarButtons, EachPressEmitsOneActionToTheFirstHandle) {
  auto controls = std::make_shared<tovu::platform::RecordingTitlebarControls>();
  tovu::TitlebarButtons buttons(controls, {});
  FakeWindow window;
  FakeApp first{window};
  FakeWindow other_window;
  FakeApp second{other_window};
  buttons.setup(window, first);
  buttons.setup(window, second);
  EXPECT_EQ(controls->installs, 1);
  controls->press(tovu::platform::TitlebarAction::toggle_sidebar);
  controls->press(tovu::platform::TitlebarAction::back);
  controls->press(tovu::platform::TitlebarAction::forward);
  const std::vector<std::pair<std::string, Json>> expected{{"titlebar-action", "toggle-sidebar"},
                                                           {"titlebar-action", "back"},
                                                           {"titlebar-action", "forward"}};
  EXPECT_EQ(window.events, expected);
  EXPECT_TRUE(other_window.events.empty());
}

// A press before setup is dropped without a log record, and with controls that cannot be
// installed, setup and set_nav_enabled record no state, event or log line.
TEST(TitlebarButtons, NothingHappensWithoutAHandleOrANativeTitleBar) {
  auto controls = std::make_shared<tovu::platform::RecordingTitlebarControls>();
  controls->installable = false;
  RecordingLog log;
  tovu::TitlebarButtons buttons(controls, log.sink());
  buttons.on_back();  // before setup: dropped silently
  FakeWindow window;
  FakeApp app{window};
  buttons.setup(window, app);
  buttons.set_nav_enabled(app, false, false);
  EXPECT_TRUE(controls->states.empty());
  EXPECT_TRUE(window.events.empty());
  EXPECT_TRUE(log.records.empty());
}

// The thrown error is caught and becomes a single warn record under the titlebar target, with the
// exception text at the end.
TEST(TitlebarButtons, AFailedEmitIsAWarnRecord) {
  auto controls = std::make_shared<tovu::platform::RecordingTitlebarControls>();
  RecordingLog log;
  tovu::TitlebarButtons buttons(controls, log.sink());
  FakeWindow window;
  FailingApp app;
  buttons.setup(window, app);
  buttons.on_forward();
  ASSERT_EQ(log.records.size(), 1U);
  EXPECT_EQ(log.records[0].level, LogLevel::warn);
  EXPECT_EQ(log.records[0].target, "app_lib::titlebar_buttons");
  EXPECT_EQ(log.records[0].message, "[Titlebar] emit falhou: page gone");
}

// The notifier starts once despite two setups, and each click emits its route unchanged, including
// an empty route, percent escapes, non-ASCII text and surrounding spaces, which also appear raw in
// the click log line.
TEST(ChatNotifications, SetupOnceAndClicksCarryTheRouteByteForByte) {
  auto notifier = std::make_shared<tovu::platform::RecordingChatNotifier>();
  RecordingLog log;
  tovu::ChatNotifications notifications(notifier, log.sink());
  FakeWindow window;
  FakeApp app{window};
  FakeApp later{window};
  notifications.setup(app);
  notifications.setup(later);
  EXPECT_EQ(notifier->starts, 1);
  // Each literal is copied into a std::string so it compares equal to the Json payload and prints
  // in trace messages.
  for (const std::string route : {"/chat/1?x=%20&y=é", "", "  /with spaces  "}) {
    window.events.clear();
    notifier->click(route);
    ASSERT_EQ(window.events.size(), 1U) << route;
    EXPECT_EQ(window.events[0].first, "chat-notification-clicked");
    EXPECT_EQ(window.events[0].second, Json(route));
  }
  EXPECT_EQ(log.records.front().message, "[TovuNotif] requestAuthorization granted=true");
  EXPECT_EQ(log.records.back().message, "[TovuNotif] click → emitting route   /with spaces  ");
  EXPECT_EQ(log.records.back().target, "app_lib::chat_notifications");
}

// Without setup a click is dropped and the second of two records says so; after setup with a
// failing app, the last record is a warn carrying the emit error.
TEST(ChatNotifications, FailuresAreWarnRecords) {
  RecordingLog log;
  tovu::ChatNotifications early(std::make_shared<tovu::platform::RecordingChatNotifier>(),
                                log.sink());
  early.on_click("/chat/1");
  ASSERT_EQ(log.records.size(), 2U);
  EXPECT_EQ(log.records[1].message, "[TovuNotif] APP_HANDLE não inicializado — clique descartado");

  log.records.clear();
  tovu::ChatNotifications failing(std::make_shared<tovu::platform::RecordingChatNotifier>(),
                                  log.sink());
  FailingApp app;
  failing.setup(app);
  failing.on_click("/chat/2");
  ASSERT_FALSE(log.records.empty());
  EXPECT_EQ(log.records.back().level, LogLevel::warn);
  EXPECT_EQ(log.records.back().message, "[TovuNotif] emit falhou: page gone");
}

}  // namespace
