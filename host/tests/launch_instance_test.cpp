#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launch_options.h"

namespace {

using tovu::LaunchOptionsError;
using tovu::parse_launch_options;

// The test-only instance name: kept when it is a D-Bus application id, refused otherwise.
TEST(LaunchInstanceTest, TakesOnlyAValidApplicationIdAsTheInstanceName) {
  const std::vector<std::string> args{"tovu", "--automation", "tovu://app/c/1"};
  struct Row {
    const char* env;
    std::optional<std::string> instance;  // nothing: refused
  };
  for (const auto& [env, instance] : std::initializer_list<Row>{
           {nullptr, ""},
           {"", ""},
           {"app.tovu.DesktopTest.e2e4242", "app.tovu.DesktopTest.e2e4242"},
           {"single", std::nullopt},           // one element only
           {"app.tovu.4242", std::nullopt},    // an element starting with a digit
           {"app.tovu..Test", std::nullopt},   // an empty element
           {"app.tovu.Test/x", std::nullopt},  // not an id character
       }) {
    const std::string name = env == nullptr ? "(unset)" : env;
    if (instance) {
      const auto options = parse_launch_options(args, nullptr, env);
      EXPECT_EQ(options.instance_id, *instance) << name;
      EXPECT_TRUE(options.automation) << name;
      EXPECT_EQ(options.remaining, (std::vector<std::string>{"tovu", "tovu://app/c/1"})) << name;
    } else {
      EXPECT_THROW(parse_launch_options(args, nullptr, env), LaunchOptionsError) << name;
    }
  }
}

}  // namespace
