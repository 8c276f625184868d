// Rules of the shell that need no window: where pages may navigate, how events wait for the
// page, what the configuration record holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_record.h"
#include "shell/event_queue.h"
#include "shell/navigation_policy.h"

using tovu::shell::decide_navigation;
using tovu::shell::EventQueue;
using tovu::shell::Json;
using tovu::shell::NavigationVerdict;
using tovu::shell::PageEvent;

// Each case pairs a URI and whether a user gesture started the navigation with the verdict
// expected from decide_navigation. The host's own scheme and host match in any letter case, but a
// port or user info on them is refused. A blob counts only when its origin is the host's own.
TEST(NavigationPolicy, OnlyTheHostsOwnPagesLoadInsideTheWindow) {
  const struct {
    std::string uri;
    bool gesture;
    NavigationVerdict verdict;
  } cases[] = {
      {"tovu-app://localhost/", false, NavigationVerdict::allow},
      {"tovu-app://localhost/c/1/e/2?x=1#y", true, NavigationVerdict::allow},
      {"TOVU-APP://LOCALHOST/status", false, NavigationVerdict::allow},
      {"blob:tovu-app://localhost/4f1c-11", false, NavigationVerdict::allow},
      {"about:blank", false, NavigationVerdict::allow},
      {"about:srcdoc", false, NavigationVerdict::allow},
      {"tovu-app://evil.example/", false, NavigationVerdict::refuse},
      {"tovu-app://localhost:8080/", false, NavigationVerdict::refuse},
      {"tovu-app://user@localhost/", false, NavigationVerdict::refuse},
      {"blob:https://evil.example/1", true, NavigationVerdict::refuse},
      {"http://127.0.0.1:8787/api/health", false, NavigationVerdict::refuse},
      {"https://example.org/", false, NavigationVerdict::refuse},
      {"data:text/html,<script>1</script>", true, NavigationVerdict::refuse},
      {"file:///etc/passwd", true, NavigationVerdict::refuse},
      {"javascript:alert(1)", true, NavigationVerdict::refuse},
      {"about:config", true, NavigationVerdict::refuse},
      {"https://example.org/page", true, NavigationVerdict::open_outside},
      {"HTTP://example.org/", true, NavigationVerdict::open_outside},
      {"mailto:ana@example.org", true, NavigationVerdict::open_outside},
      {"tel:+5511999999999", true, NavigationVerdict::open_outside},
      {"tovu://c/1", true, NavigationVerdict::refuse},
  };
  // Streaming the URI into each expectation names the failing row, which the verdict alone would
  // not.
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation(c.uri, c.gesture), c.verdict) << c.uri;
  }
}

TEST(EventQueue, HoldsEventsUntilThePageIsReadyAndAgainAfterANewDocument) {
  EventQueue queue;
  std::vector<std::string> delivered;
  // Records each delivery as name=payload with the payload in JSON, so order and exact payload are
  // checked with one vector comparison; a string dumps with its quotes, an array with brackets.
  const auto deliver = [&delivered](const PageEvent& e) {
    delivered.push_back(e.name + "=" + e.payload.dump());
  };
  // Before page_ready, emit only queues: the callback passed here is not called, as the next two
  // checks show.
  queue.emit({"deep-link", Json::array({"tovu://c/1"})}, deliver);
  queue.emit({"titlebar-action", "back"}, deliver);
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(queue.pending(), 2u);

  // page_ready flushes the queue in emission order through the callback it is given. After that,
  // emit delivers at once: the third event arrives without another page_ready.
  queue.page_ready(deliver);
  EXPECT_EQ(delivered,
            (std::vector<std::string>{R"(deep-link=["tovu://c/1"])", R"(titlebar-action="back")"}));
  queue.emit({"titlebar-action", "forward"}, deliver);
  EXPECT_EQ(delivered.size(), 3u);

  // page_gone returns the queue to holding. The emit after it is held, so the size stays 3, until
  // the next page_ready delivers it and leaves nothing pending.
  queue.page_gone();
  queue.emit({"chat-notification-clicked", "/c/9"}, deliver);
  EXPECT_EQ(delivered.size(), 3u);
  queue.page_ready(deliver);
  EXPECT_EQ(delivered.back(), R"(chat-notification-clicked="/c/9")");
  EXPECT_EQ(queue.pending(), 0u);
}

TEST(EventQueue, DropsTheOldestPastItsCapacity) {
  // With capacity 2, emitting a, b and c drops a, the oldest, so only b and c reach the page, in
  // that order.
  EventQueue queue(2);
  std::vector<std::string> delivered;
  const auto deliver = [&delivered](const PageEvent& e) { delivered.push_back(e.name); };
  for (const char* name : {"a", "b", "c"}) {
    // nullptr makes a JSON null payload; only names are compared here.
    queue.emit({name, nullptr}, deliver);
  }
  queue.page_ready(deliver);
  EXPECT_EQ(delivered, (std::vector<std::string>{"b", "c"}));
}

TEST(ConfigRecord, HoldsTheWindowIdentityAndPluginSettings) {
  const tovu::ConfigRecord record = tovu::build_config_record();
  EXPECT_EQ(record.identity.product_name, "Tovu");
  EXPECT_EQ(record.identity.version, "1.0.34");
  EXPECT_EQ(record.identity.url_type.name, "Tovu Desktop App");
  EXPECT_EQ(record.identity.url_type.scheme, "tovu");
  ASSERT_EQ(record.windows.size(), 1u);
  const auto& main = record.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "TOVU");
  EXPECT_TRUE(main.title_hidden);
  EXPECT_EQ(main.width, 1080);
  EXPECT_EQ(main.height, 720);
  EXPECT_EQ(main.background.r, 0x5A);
  EXPECT_EQ(main.background.g, 0x18);
  EXPECT_EQ(main.background.b, 0x80);
  EXPECT_FALSE(main.file_drop_handling);

  const auto& updater = record.plugins.updater;
  ASSERT_EQ(updater.endpoints.size(), 1u);
  // Only the scheme and the templated path are pinned, leaving the host free; the placeholders are
  // filled per request, as fill_endpoint shows in updater_test.
  EXPECT_TRUE(updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(updater.endpoints[0].ends_with(
      "/api/desktop/updates/{{target}}-{{arch}}/{{current_version}}"));
  EXPECT_EQ(updater.pubkey.size(), 152u);
  EXPECT_EQ(record.plugins.deep_link.desktop_schemes, (std::vector<std::string_view>{"tovu"}));

  // The 132 operations of the shell and its plugins, plus show, un-minimise and focus.
  EXPECT_EQ(record.capability.operations.size(), 135u);
  // The same operation on the same window is granted with the flag true and refused with it false,
  // and window:close is refused even with true.
  EXPECT_TRUE(record.capability.grants("main", true, "updater:check"));
  EXPECT_FALSE(record.capability.grants("main", false, "updater:check"));
  EXPECT_FALSE(record.capability.grants("main", true, "window:close"));
  // find yields nullptr for an absent path, so this only requires /index.html to be among the
  // assets.
  EXPECT_EQ(record.assets->find("/index.html") != nullptr, true);
}
