/*
 * Tests the log, notification, process and window-state plugins in isolation, each built on a
 * callback or a file the test controls. Caller pairs a fake window and app, invokes one named
 * operation of a plugin directly and returns the reply the operation gave. The log tests check the
 * level filter and argument errors, and the notification test checks the permission answers and
 * that a text returned by the poster becomes an error. The process tests cover restart, exit and
 * the parsing of the running executable and its arguments. The window-state tests cover the
 * per-window geometry file, damaged content included.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "fake_handles.h"
#include "plugins/log_plugin.h"
#include "plugins/process_plugin.h"
#include "plugins/web_notifications.h"
#include "plugins/window_state.h"
#include "temp_dir_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using tovu::LogLevel;
using tovu::shell::BridgeReply;
using tovu::shell::Json;
using tovu::shell::WindowGeometry;

struct Caller {
  tovu::testing::FakeWindow window;
  // app is built on window, so window must stay declared first.
  tovu::testing::FakeApp app{window};

  BridgeReply call(const tovu::shell::Plugin& plugin, const std::string& op, const Json& args) {
    tovu::shell::CallContext context{app, window};
    // Starts as a failure, so an operation that never calls back reads as "no answer" rather than
    // as success.
    BridgeReply answer{false, nullptr, "no answer"};
    // at() throws std::out_of_range for an operation the plugin lacks, which fails the test.
    plugin.operations.at(op)(args, context, [&answer](BridgeReply r) { answer = std::move(r); });
    return answer;
  }
};

struct Record {
  LogLevel level;
  std::string target;
  std::string message;
};

TEST(LogPlugin, WritesInfoAndAboveWithTheWebviewTargetAndDropsTheRest) {
  std::vector<Record> records;
  const auto plugin = tovu::plugins::log_plugin(
      [&records](LogLevel level, std::string_view target, std::string_view message) {
        records.push_back({level, std::string(target), std::string(message)});
      });
  Caller caller;
  // Each tuple holds a level name, whether a record is expected, and the level it should be
  // written at. Trace and debug are dropped but still answered ok.
  const std::vector<std::tuple<std::string, bool, LogLevel>> levels = {
      {"trace", false, LogLevel::trace}, {"debug", false, LogLevel::debug},
      {"info", true, LogLevel::info},    {"warn", true, LogLevel::warn},
      {"error", true, LogLevel::error},
  };
  for (const auto& [name, kept, level] : levels) {
    SCOPED_TRACE(name);
    const auto before = records.size();
    const BridgeReply answer =
        caller.call(plugin, "log", {{"level", name}, {"message", "[Updater] " + name}});
    EXPECT_TRUE(answer.ok) << answer.error;
    // A kept level adds exactly one record, a dropped one adds none.
    ASSERT_EQ(records.size(), before + (kept ? 1 : 0));
    if (kept) {
      EXPECT_EQ(records.back().level, level);
      EXPECT_EQ(records.back().target, "webview");
      EXPECT_EQ(records.back().message, "[Updater] " + name);
    }
  }
}

TEST(LogPlugin, RejectsAnUnknownLevelOrAMissingMessage) {
  int written = 0;
  const auto plugin = tovu::plugins::log_plugin(
      [&written](LogLevel, std::string_view, std::string_view) { ++written; });
  Caller caller;
  // Cases: an unknown level name, a numeric level, a missing level, a missing message and a null
  // message, each paired with the text its error must contain.
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"level", "fatal"}, {"message", "x"}}, "invalid args `level`"},
      {{{"level", 3}, {"message", "x"}}, "invalid args `level`"},
      {{{"message", "x"}}, "invalid args `level`"},
      {{{"level", "info"}}, "invalid args `message`"},
      {{{"level", "info"}, {"message", nullptr}}, "invalid args `message`"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.dump());
    const BridgeReply answer = caller.call(plugin, "log", args);
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.error.find(message), std::string::npos) << answer.error;
  }
  // No invalid call may write a record.
  EXPECT_EQ(written, 0);
}

TEST(NotificationPlugin, PostsTitleAndBodyAndTellsRefusals) {
  std::vector<std::pair<std::string, std::string>> posted;
  std::string refusal;
  // The poster returns a refusal text, where empty means posted. refusal is captured by reference,
  // so setting it later changes what the plugin sees.
  const auto plugin =
      tovu::plugins::notification_plugin([&](const std::string& title, const std::string& body) {
        posted.emplace_back(title, body);
        return refusal;
      });
  Caller caller;
  EXPECT_EQ(caller.call(plugin, "is_permission_granted", {}).value, true);
  EXPECT_EQ(caller.call(plugin, "request_permission", {}).value, "granted");
  EXPECT_TRUE(caller.call(plugin, "notify", {{"title", "Lembrete"}, {"body", "Reunião"}}).ok);
  // The body is optional and is posted as an empty string. A missing title or a non-string body
  // fails, and nothing is posted for them, as the expected list shows.
  EXPECT_TRUE(caller.call(plugin, "notify", {{"title", "Só título"}}).ok);
  EXPECT_FALSE(caller.call(plugin, "notify", {{"body", "sem título"}}).ok);
  EXPECT_FALSE(caller.call(plugin, "notify", {{"title", "t"}, {"body", 5}}).ok);
  refusal = "no notification service";
  const BridgeReply refused = caller.call(plugin, "notify", {{"title", "t"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "no notification service");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Lembrete", "Reunião"}, {"Só título", ""}, {"t", ""}};
  EXPECT_EQ(posted, expected);
}

TEST(ProcessPlugin, RestartQuitsOnlyWhenTheRelaunchIsArranged) {
  // Runs with the relaunch arranger reporting success and then failure. Each round builds a fresh
  // plugin and Callers, so quit state does not carry over.
  for (const bool arranged : {true, false}) {
    SCOPED_TRACE(arranged);
    int asked = 0;
    const auto plugin = tovu::plugins::process_plugin([&asked, arranged] {
      ++asked;
      return arranged;
    });
    Caller caller;
    const BridgeReply answer = caller.call(plugin, "restart", {});
    // Restart asks the arranger exactly once and quits only when it returned true; exit quits in
    // either round.
    EXPECT_EQ(answer.ok, arranged) << answer.error;
    EXPECT_EQ(caller.app.quit_requested, arranged);
    EXPECT_EQ(asked, 1);
    Caller exiting;
    EXPECT_TRUE(exiting.call(plugin, "exit", {}).ok);
    EXPECT_TRUE(exiting.app.quit_requested);
  }
}

TEST(ProcessPlugin, ReadsTheExecutableAndArgumentsOfTheRunningProcess) {
  // Pairs of link text and expected path: only a trailing " (deleted)" is stripped, and one inside
  // the path stays.
  const std::vector<std::pair<std::string, std::string>> links = {
      {"/opt/tovu/tovu", "/opt/tovu/tovu"},
      {"/opt/tovu/tovu (deleted)", "/opt/tovu/tovu"},
      {"/opt/my (deleted) dir/tovu", "/opt/my (deleted) dir/tovu"},
  };
  for (const auto& [link, path] : links) {
    EXPECT_EQ(tovu::plugins::executable_path(link), path) << link;
  }
  using Args = std::vector<std::string>;
  // The s suffix keeps the embedded NUL bytes. Each NUL ends an argument, an empty argument
  // between two NULs is kept, and empty input gives no arguments.
  EXPECT_EQ(tovu::plugins::split_cmdline("tovu\0--service-url\0http://x\0"s),
            (Args{"tovu", "--service-url", "http://x"}));
  EXPECT_EQ(tovu::plugins::split_cmdline("tovu\0\0tovu://app\0"s),
            (Args{"tovu", "", "tovu://app"}));
  EXPECT_EQ(tovu::plugins::split_cmdline(""), Args{});

  // Reads the test binary's own process, so both the executable and argv[0] must name the test
  // binary.
  const auto self = tovu::plugins::current_process();
  EXPECT_EQ(fs::path(self.executable).filename(), "tovu-host-tests");
  ASSERT_FALSE(self.argv.empty());
  EXPECT_EQ(fs::path(self.argv[0]).filename(), "tovu-host-tests");
}

class WindowStateTest : public tovu::testing::TempDirTest {
 protected:
  WindowStateTest() : TempDirTest("window-state") {}
};

// Compares all six geometry fields at once as tuples.
bool same(const WindowGeometry& a, const WindowGeometry& b) {
  return std::tie(a.x, a.y, a.width, a.height, a.maximized, a.fullscreen) ==
         std::tie(b.x, b.y, b.width, b.height, b.maximized, b.fullscreen);
}

TEST_F(WindowStateTest, KeepsEachWindowsGeometryAcrossWrites) {
  const tovu::plugins::WindowStateFile file(dir / "window-state.json");
  EXPECT_FALSE(file.read("main"));
  const WindowGeometry main{.x = -40, .y = 25, .width = 1200, .height = 800, .maximized = true};
  const WindowGeometry other{.x = 5, .y = 6, .width = 300, .height = 200, .fullscreen = true};
  // The first write to main is later replaced, and the entry for other written in between must
  // survive, so each write keeps the other windows' entries.
  file.write("main", {.x = 1, .y = 1, .width = 10, .height = 10});
  file.write("other", other);
  file.write("main", main);
  ASSERT_TRUE(file.read("main"));
  EXPECT_TRUE(same(*file.read("main"), main));
  ASSERT_TRUE(file.read("other"));
  EXPECT_TRUE(same(*file.read("other"), other));
}

TEST_F(WindowStateTest, IgnoresAnUnusableFileOrEntry) {
  // Each must read as absent: empty text, truncated JSON, an array, a non-object entry, zero
  // width, missing height, a string x, and a width of 1e12.
  const std::vector<std::string> contents = {
      "",
      "{",
      "[]",
      R"({"main": 5})",
      R"({"main": {"x": 1, "y": 2, "width": 0, "height": 10}})",
      R"({"main": {"x": 1, "y": 2, "width": 100}})",
      R"({"main": {"x": "1", "y": 2, "width": 100, "height": 10}})",
      R"({"main": {"x": 1, "y": 2, "width": 1e12, "height": 10}})",
  };
  // The directory is created here because the loop writes the file directly before any plugin
  // write.
  fs::create_directories(dir);
  const tovu::plugins::WindowStateFile file(dir / "window-state.json");
  for (const auto& content : contents) {
    SCOPED_TRACE(content);
    std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << content;
    EXPECT_FALSE(file.read("main"));
  }
  // A damaged file is replaced by the next save.
  file.write("main", {.x = 3, .y = 4, .width = 500, .height = 400});
  ASSERT_TRUE(file.read("main"));
  EXPECT_EQ(file.read("main")->width, 500);
}

}  // namespace
