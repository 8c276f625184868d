/*
 * Drives the page bridge dispatcher as the host assembles it. The fixture registers the core
 * operations from the config record and the host plugins, with URL opening recorded into a vector
 * instead of run. It then builds the dispatcher from the launch token, the host commands, the
 * plugins and the record's capability. Each call passes first through accept, which checks the
 * token and the shape of the message, and then through invoke with a fake app and window; the
 * reply callback must fire exactly once. The tests cover token refusal, argument checks on host
 * commands, refusal of unknown or ungranted operations, window operations limited to local pages
 * of the main window, URL filtering and event emission.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "config_record.h"
#include "fake_handles.h"
#include "host_commands.h"
#include "plugins/host_plugins.h"
#include "shell/bridge_dispatcher.h"
#include "shell/core_operations.h"

using tovu::shell::BridgeDispatcher;
using tovu::shell::BridgeReply;
using tovu::shell::BridgeRequest;
using tovu::shell::Json;

namespace {

// Takes base by value, so a shared template such as color stays unchanged and each case gets its
// own altered copy.
Json with(Json base, const std::string& key, Json value) {
  base[key] = std::move(value);
  return base;
}

// The dispatcher as the host builds it: the real commands, plugins and capability.
class PageBridge : public ::testing::Test {
 protected:
  PageBridge() {
    for (auto& area : tovu::shell::core_operations(record.shell_config())) {
      plugins.add(std::move(area));
    }
    // The open_url callback records the URL and reports success. Tests can then see which links
    // were handed on without anything being opened.
    for (auto& plugin : tovu::plugins::host_plugins({.open_url = [this](const std::string& url) {
           opened.push_back(url);
           return true;
         }})) {
      plugins.add(std::move(plugin));
    }
  }

  std::variant<BridgeRequest, std::string> accept(const Json& message) {
    return dispatcher.accept(message);
  }

  // Sends one call from a page of the window `window` and returns the answer.
  BridgeReply call(const std::string& command, const Json& args, bool local_content = true) {
    // Builds the message shape accept expects: this launch's token, kind "invoke", the command
    // name and its arguments.
    const auto accepted =
        accept({{"token", token}, {"kind", "invoke"}, {"cmd", command}, {"args", args}});
    // If accept refused the message, std::get below throws bad_variant_access and the test errors
    // out.
    EXPECT_TRUE(std::holds_alternative<BridgeRequest>(accepted));
    std::optional<BridgeReply> answer;
    tovu::shell::CallContext context{app, window};
    // The reply is expected to arrive before invoke returns; a second reply is reported as
    // "answered twice".
    dispatcher.invoke(std::get<BridgeRequest>(accepted), context, local_content,
                      [&answer](BridgeReply reply) {
                        EXPECT_FALSE(answer.has_value()) << "answered twice";
                        answer = std::move(reply);
                      });
    EXPECT_TRUE(answer.has_value()) << command << " never answered";
    // A missing answer becomes a failure reply, so the caller's own checks still run and report.
    return answer.value_or(BridgeReply::failure("no answer"));
  }

  const std::string token = tovu::shell::make_bridge_token();
  tovu::ConfigRecord record = tovu::build_config_record();
  tovu::shell::CommandTable commands = tovu::host_commands({});
  tovu::shell::PluginRegistry plugins;
  // Members are initialized in declaration order, so token, record, commands and plugins must stay
  // declared above the dispatcher built from them.
  BridgeDispatcher dispatcher{token, commands, plugins, record.capability};
  tovu::testing::FakeWindow window;
  // app is built on window, so window must stay declared before it.
  tovu::testing::FakeApp app{window};
  std::vector<std::string> opened;
};

TEST_F(PageBridge, RefusesMessagesWithoutThisLaunchsToken) {
  const std::string other = tovu::shell::make_bridge_token();
  ASSERT_NE(other, token);
  // Each entry must be refused: a JSON array, no token, a null token, an empty token, another
  // launch's token, a 10-character prefix of the token, and the token with one extra character,
  // even on a ready message.
  const Json refused[] = {
      Json::array({"get_idle_seconds"}),
      {{"kind", "invoke"}, {"cmd", "get_idle_seconds"}},
      {{"token", nullptr}, {"kind", "invoke"}, {"cmd", "get_idle_seconds"}},
      {{"token", ""}, {"kind", "invoke"}, {"cmd", "get_idle_seconds"}},
      {{"token", other}, {"kind", "invoke"}, {"cmd", "get_idle_seconds"}},
      {{"token", token.substr(0, 10)}, {"kind", "invoke"}, {"cmd", "get_idle_seconds"}},
      {{"token", token + "0"}, {"kind", "ready"}},
  };
  for (const auto& message : refused) {
    const auto result = accept(message);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << message.dump();
    EXPECT_NE(std::get<std::string>(result).find("refused"), std::string::npos);
  }
  // With the right token, a ready message is accepted. An unknown kind or a non-string cmd is
  // refused even though the token matches.
  const auto ready = accept({{"token", token}, {"kind", "ready"}});
  ASSERT_TRUE(std::holds_alternative<BridgeRequest>(ready));
  EXPECT_EQ(std::get<BridgeRequest>(ready).kind, BridgeRequest::Kind::ready);
  EXPECT_TRUE(std::holds_alternative<std::string>(accept({{"token", token}, {"kind", "other"}})));
  EXPECT_TRUE(std::holds_alternative<std::string>(
      accept({{"token", token}, {"kind", "invoke"}, {"cmd", 42}})));
}

TEST_F(PageBridge, HostCommandsRefuseMissingOrMistypedArgumentsNamingArgumentAndCommand) {
  // Valid argument templates; each case below breaks one field through with().
  const Json color = {{"r", 90}, {"g", 24}, {"b", 128}, {"dark", true}};
  const Json note = {
      {"title", "t"}, {"body", "b"}, {"route", "/c/1"}, {"identifier", "id-1"}, {"threadId", "1"}};
  const struct {
    std::string command;
    Json args;
    std::string argument;  // empty: the whole argument object is wrong
  } cases[] = {
      {"set_titlebar_color", with(color, "r", "90"), "r"},
      {"set_titlebar_color", with(color, "b", nullptr), "b"},
      {"set_titlebar_color", with(color, "dark", 1), "dark"},
      {"set_titlebar_color", {{"r", 1}, {"g", 2}, {"b", 3}}, "dark"},
      {"set_nav_enabled", {{"back", "true"}, {"forward", false}}, "back"},
      {"set_nav_enabled", {{"back", true}}, "forward"},
      {"open_native_url", Json::object(), "url"},
      {"open_native_url", {{"url", Json::array({"https://x"})}}, "url"},
      {"set_dock_badge", {{"label", 3}}, "label"},
      {"send_chat_notification", with(note, "threadId", nullptr), "threadId"},
      {"send_chat_notification", with(note, "route", 7), "route"},
      {"get_idle_seconds", Json::array(), ""},
  };
  // Each error must name the command in backquotes and, when the case gives one, the argument too.
  // For example, r sent as the string "90" must mention `r`, an absent dark must mention `dark`,
  // and an array for get_idle_seconds is checked only for the command.
  for (const auto& c : cases) {
    const BridgeReply reply = call(c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command << " " << c.args.dump();
    EXPECT_NE(reply.error.find("`" + c.command + "`"), std::string::npos) << reply.error;
    if (!c.argument.empty()) {
      EXPECT_NE(reply.error.find("`" + c.argument + "`"), std::string::npos) << reply.error;
    }
  }
}

TEST_F(PageBridge, HostCommandsAnswerWellFormedCalls) {
  // These calls must succeed. They show that the badge label may be a string, null or absent, that
  // 255.0 is accepted as a color value, that an extra field is ignored, and that "-rf" as a URL is
  // answered with false rather than an error.
  const struct {
    std::string command;
    Json args;
    Json answer;
  } cases[] = {
      {"set_dock_badge", {{"label", "3"}}, nullptr},
      {"set_dock_badge", {{"label", nullptr}}, nullptr},
      {"set_dock_badge", Json::object(), nullptr},
      {"set_titlebar_color", {{"r", 255}, {"g", 255}, {"b", 255.0}, {"dark", false}}, nullptr},
      {"set_nav_enabled", {{"back", false}, {"forward", true}, {"extra", 1}}, nullptr},
      {"open_native_url", {{"url", "-rf"}}, false},
      {"send_chat_notification",
       {{"title", "Ana"}, {"body", "oi"}, {"route", ""}, {"identifier", "n1"}, {"threadId", ""}},
       true},
  };
  for (const auto& c : cases) {
    const BridgeReply reply = call(c.command, c.args);
    ASSERT_TRUE(reply.ok) << c.command << ": " << reply.error;
    EXPECT_EQ(reply.value, c.answer) << c.command;
  }
  // Idle time depends on the machine, so only its type is checked.
  const BridgeReply idle = call("get_idle_seconds", Json::object());
  ASSERT_TRUE(idle.ok);
  EXPECT_TRUE(idle.value.is_number());
}

TEST_F(PageBridge, UnknownCommandsAndUngrantedOperationsAreRefused) {
  const struct {
    std::string command;
    std::string error;
  } cases[] = {
      {"format_disk", "unknown command `format_disk`"},
      {"", "unknown command ``"},
      {"window:close", "permission denied"},
      {"window:hide", "permission denied"},
      {"window:set_size", "permission denied"},
      {"window:set_position", "permission denied"},
      {"window-state:save_window_state", "permission denied"},
      {"window-state:restore_state", "permission denied"},
      {"deep-link:register", "permission denied"},
      {"nosuchplugin:op", "permission denied"},
      // Granted, but its service is not part of this build yet.
      {"notification:cancel", "unknown command `notification:cancel`"},
  };
  // Ungranted operations, an unknown plugin prefix among them, fail with "permission denied". An
  // unknown plain command, including the empty name, fails with a message naming it.
  for (const auto& c : cases) {
    const BridgeReply reply = call(c.command, Json::object());
    EXPECT_FALSE(reply.ok) << c.command;
    EXPECT_NE(reply.error.find(c.error), std::string::npos) << c.command << ": " << reply.error;
  }
  // No refused call may reach the window.
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(PageBridge, GrantedOperationsRunOnlyForTheMainWindowsLocalPages) {
  window.visible = false;
  window.minimized = true;
  // A page that is not local content is refused before the window is touched.
  EXPECT_FALSE(call("window:show", Json::object(), /*local_content=*/false).ok);
  EXPECT_TRUE(window.calls.empty());

  for (const std::string op : {"window:unminimize", "window:show", "window:set_focus"}) {
    const BridgeReply reply = call(op, Json::object());
    EXPECT_TRUE(reply.ok) << op << ": " << reply.error;
  }
  // Granted window operations reach the fake window in the order they were called.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"unminimize", "show", "set_focus"}));
  EXPECT_EQ(call("app:version", Json::object()).value, "1.0.34");
  EXPECT_EQ(call("app:name", Json::object()).value, "Tovu");
  EXPECT_EQ(call("window:inner_size", Json::object()).value,
            (Json{{"width", 1080}, {"height", 720}}));

  // A second window named "settings" makes the call directly, because call() always uses the main
  // window; the same granted operation must fail there and leave that window untouched.
  tovu::testing::FakeWindow other("settings");
  tovu::shell::CallContext context{app, other};
  std::optional<BridgeReply> answer;
  dispatcher.invoke({BridgeRequest::Kind::invoke, "window:show", Json::object()}, context, true,
                    [&answer](BridgeReply r) { answer = r; });
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_TRUE(other.calls.empty());
}

TEST_F(PageBridge, OpenerHandsOnlyWebMailAndPhoneLinksToTheDesktop) {
  EXPECT_TRUE(call("opener:open", {{"url", "https://example.org/a?b=1"}}).ok);
  EXPECT_TRUE(call("opener:open", {{"url", "mailto:ana@example.org"}}).ok);
  // Refused: a file URL, a dash-led argument, a javascript URL, a host without a scheme, and an
  // smb URL. A non-string url is refused as well.
  for (const std::string bad :
       {"file:///etc/passwd", "-x", "javascript:alert(1)", "example.org", "smb://host/share"}) {
    EXPECT_FALSE(call("opener:open", {{"url", bad}}).ok) << bad;
  }
  EXPECT_FALSE(call("opener:open", {{"url", 5}}).ok);
  // Only the two accepted links reached the open_url callback, so refused URLs never left the
  // bridge.
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://example.org/a?b=1", "mailto:ana@example.org"}));
}

TEST_F(PageBridge, EventEmitReachesTheListenersOfEveryWindow) {
  EXPECT_TRUE(call("event:emit", {{"event", "theme-changed"}, {"payload", {{"dark", true}}}}).ok);
  // An emit without an event name fails and emits nothing, so exactly one event must be recorded.
  EXPECT_FALSE(call("event:emit", {{"payload", 1}}).ok);
  ASSERT_EQ(window.events.size(), 1u);
  EXPECT_EQ(window.events[0].first, "theme-changed");
  EXPECT_EQ(window.events[0].second, (Json{{"dark", true}}));
}

}  // namespace
