#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_handles.h"
#include "plugins/deep_link.h"
#include "shell/command_table.h"

namespace {

using tovu::plugins::DeepLinks;
using tovu::shell::Json;
using Strings = std::vector<std::string>;

TEST(DeepLinkTest, AcceptsOnlyUrlsOfItsScheme) {
  const DeepLinks links({"tovu"});
  EXPECT_EQ(links.accepted({"tovu://app/c/abc", "TOVU://app/c/upper", "tovu:app/c/x",
                            "https://example.org/", "file:///tmp/tovu", "tovu", "/tmp/tovu:x",
                            "tovux://app", "mailto:a@b.c"}),
            (Strings{"tovu://app/c/abc", "TOVU://app/c/upper", "tovu:app/c/x"}));
}

// Calls `deep-link:get_current` the way the bridge does and returns its answer.
Json get_current(const std::shared_ptr<const DeepLinks>& links, tovu::testing::FakeApp& app,
                 tovu::testing::FakeWindow& window) {
  const auto plugin = tovu::plugins::deep_link_plugin(links);
  tovu::shell::CallContext context{app, window};
  Json answer = "no reply";
  plugin.operations.at("get_current")(Json::object(), context, [&](tovu::shell::BridgeReply reply) {
    EXPECT_TRUE(reply.ok);
    answer = reply.value;
  });
  return answer;
}

TEST(DeepLinkTest, KeepsTheLaunchLinksAndSendsEachSetOpenedWhileRunningAsOneEvent) {
  tovu::testing::FakeWindow window;
  tovu::testing::FakeApp app(window);
  const auto links = std::make_shared<DeepLinks>(Strings{"tovu"});
  EXPECT_EQ(get_current(links, app, window), Json(nullptr));

  links->opened(app, {"tovu://app/c/1", "https://elsewhere/"}, /*at_launch=*/true);
  links->opened(app, {"tovu://app/c/2", "tovu://app/c/3"}, /*at_launch=*/false);
  links->opened(app, {"https://only-foreign/"}, /*at_launch=*/false);  // no event at all

  // The launch links are asked for, not sent: only the set opened while running is an event.
  ASSERT_EQ(window.events.size(), 1u);
  EXPECT_EQ(window.events[0],
            (std::pair<std::string, Json>{"deep-link", Json{"tovu://app/c/2", "tovu://app/c/3"}}));
  // Links opened while running do not change what launched the application.
  EXPECT_EQ(get_current(links, app, window), Json{"tovu://app/c/1"});
  EXPECT_TRUE(window.calls.empty());  // the window is neither shown nor focused for a link
}

}  // namespace
