#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch_options.h"

using tovu::LaunchOptionsError;
using tovu::parse_launch_options;

TEST(LaunchOptions, ServiceUrlComesFromFlagThenEnvironmentThenDefault) {
  const struct {
    std::vector<std::string> args;
    const char* env;
    std::string service_url;
    bool automation;
    std::vector<std::string> remaining;
  } cases[] = {
      {{"tovu"}, nullptr, "http://127.0.0.1:8787", false, {"tovu"}},
      {{"tovu"}, "", "http://127.0.0.1:8787", false, {"tovu"}},
      {{"tovu"}, "http://10.0.0.5:9000", "http://10.0.0.5:9000", false, {"tovu"}},
      {{"tovu", "--service-url", "http://127.0.0.1:4000"},
       "http://10.0.0.5:9000",
       "http://127.0.0.1:4000",
       false,
       {"tovu"}},
      {{"tovu", "--service-url=https://api.example.org/"},
       nullptr,
       "https://api.example.org",
       false,
       {"tovu"}},
      {{"tovu", "--automation", "tovu://c/42"},
       nullptr,
       "http://127.0.0.1:8787",
       true,
       {"tovu", "tovu://c/42"}},
      {{"tovu", "tovu://e/1", "--service-url", "http://localhost:1/", "--automation"},
       nullptr,
       "http://localhost:1",
       true,
       {"tovu", "tovu://e/1"}},
  };
  for (const auto& c : cases) {
    const auto options = parse_launch_options(c.args, c.env);
    EXPECT_EQ(options.service_url, c.service_url);
    EXPECT_EQ(options.automation, c.automation);
    EXPECT_EQ(options.remaining, c.remaining);
  }
}

// The cases expect a missing value, no scheme, a non-http scheme, no host, a query and a quoted
// value to be refused, and an unusable environment value to be refused as well.
TEST(LaunchOptions, RefusesAServiceUrlThatIsNotAnAbsoluteHttpUrl) {
  const std::vector<std::vector<std::string>> cases = {
      {"tovu", "--service-url"},
      {"tovu", "--service-url", "127.0.0.1:8787"},
      {"tovu", "--service-url", "ftp://127.0.0.1"},
      {"tovu", "--service-url", "javascript:alert(1)"},
      {"tovu", "--service-url", "http://"},
      {"tovu", "--service-url", "http://127.0.0.1:8787/?x=1"},
      {"tovu", "--service-url=\"http://a\""},
  };
  for (const auto& args : cases) {
    EXPECT_THROW(parse_launch_options(args, nullptr), LaunchOptionsError) << args.back();
  }
  EXPECT_THROW(parse_launch_options({"tovu"}, "not a url"), LaunchOptionsError);
}
