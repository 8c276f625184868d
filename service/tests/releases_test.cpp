#include <gtest/gtest.h>
#include <fstream>

#include "api.hpp"
#include "core/releases.hpp"

namespace tovu::testing {
namespace {

TEST(Versions, CompareNumerically) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const std::vector<Case> cases = {{"1.0.34", "1.0.34", 0}, {"1.0.35", "1.0.34", 1},
                                   {"1.0.9", "1.0.10", -1}, {"2", "1.99.99", 1},
                                   {"1.0", "1.0.0", 0},     {"1.0.34", "1.1", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    const int result = core::compare_versions(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

TEST(ReleasesTest, PublishedReleasesReachTheUpdater) {
  ServiceProcess service;
  Api api(service);
  const std::string dir = service.data_dir().string();
  EXPECT_EQ(api.get("/desktop/updates/linux-x86_64/1.0.34").status, 204);
  EXPECT_EQ(api.get("/releases/latest").status, 404);

  const auto package = service.data_dir() / "package.tar.gz";
  const auto signature = service.data_dir() / "package.sig";
  std::ofstream(package, std::ios::binary) << "package bytes";
  std::ofstream(signature) << "c2lnbmF0dXJlIHRleHQ=\n";
  const auto add = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--data-dir", dir, "release", "add"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_service_command(args, "");
  };
  EXPECT_EQ(add({"1.0.35", "plan9-mips", package.string(), signature.string()}), 2);
  EXPECT_EQ(add({"1.0.36", "linux-x86_64", package.string(), signature.string(), "--draft"}), 0);
  ASSERT_EQ(add({"1.0.35", "linux-x86_64", package.string(), signature.string(), "--notes",
                 "Correções", "--critical"}),
            0);

  auto offered = api.get("/desktop/updates/linux-x86_64/1.0.34");
  ASSERT_EQ(offered.status, 200) << offered.body;
  const auto release = offered.json();
  EXPECT_EQ(release["version"], "1.0.35");  // the draft is not offered
  EXPECT_EQ(release["notes"], "Correções");
  EXPECT_FALSE(release["pub_date"].get<std::string>().empty());
  const auto& platform = release["platforms"]["linux-x86_64"];
  EXPECT_EQ(platform["signature"], "c2lnbmF0dXJlIHRleHQ=");
  auto download = http_request("GET", platform["url"].get<std::string>());
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, "package bytes");
  EXPECT_EQ(download.header("x-content-type-options"), "nosniff");

  EXPECT_EQ(api.get("/desktop/updates/linux-x86_64/1.0.35").status, 204);
  EXPECT_EQ(api.get("/desktop/updates/darwin-aarch64/1.0.34").status, 204);
  EXPECT_EQ(api.get("/desktop/updates/linux-x86_64/not-a-version").status, 404);
  EXPECT_EQ(api.get("/desktop/packages/..%2Fpackage.sig").status, 404);
  auto latest = api.get("/releases/latest");
  ASSERT_EQ(latest.status, 200);
  EXPECT_EQ(latest.json()["is_critical"], true);
  EXPECT_EQ(latest.json()["version"], "1.0.35");
}

}  // namespace
}  // namespace tovu::testing
