/*
 * Tests the updater's helpers and its self-replacement: version comparison, endpoint filling,
 * reading the update server's answer, and installing a new executable. Reading the answer yields a
 * variant holding either a release or a reason string, and both branches are checked. The install
 * tests work in a per-test directory holding one executable, and check its contents, its mode and
 * the files left beside it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>

#include "plugins/updater_install.h"
#include "plugins/updater_release.h"
#include "temp_dir_test.h"

namespace {

namespace fs = std::filesystem;
using tovu::plugins::compare_versions;
using tovu::plugins::fill_endpoint;
using tovu::plugins::parse_update_answer;
using tovu::plugins::UpdateRelease;

TEST(UpdaterVersionTest, ComparesDottedNumbersNotText) {
  struct Row {
    const char* a;
    const char* b;
    std::optional<int> order;
  };
  // compare_versions gives 1, 0 or -1 by comparing dotted parts as numbers: 1.0.9 against 1.0.34
  // compares 9 with 34 and gives -1. Absent parts count as 0 and a leading v is allowed. A suffix,
  // an empty part or an empty string gives nullopt.
  for (const auto& [a, b, order] : std::initializer_list<Row>{
           {"1.0.35", "1.0.34", 1},
           {"1.0.34", "1.0.34", 0},
           {"1.0.9", "1.0.34", -1},  // not a text comparison
           {"1.10.0", "1.9.99", 1},
           {"2", "1.0.34", 1},
           {"1.0", "1.0.0", 0},  // missing parts count as 0
           {"v1.0.35", "1.0.34", 1},
           {"1.0.35-beta", "1.0.34", std::nullopt},
           {"1..2", "1.0.34", std::nullopt},
           {"", "1.0.34", std::nullopt},
       }) {
    EXPECT_EQ(compare_versions(a, b), order) << a << " vs " << b;
  }
}

TEST(UpdaterEndpointTest, FillsEveryPlaceholder) {
  // Every occurrence of a placeholder is replaced; {{arch}} appears twice here.
  EXPECT_EQ(fill_endpoint("http://h/api/desktop/updates/{{target}}-{{arch}}/{{current_version}}"
                          "?again={{arch}}",
                          "linux", "x86_64", "1.0.34"),
            "http://h/api/desktop/updates/linux-x86_64/1.0.34?again=x86_64");
}

TEST(UpdaterAnswerTest, ReadsTheReleaseAtTheTopLevelOrUnderItsPlatform) {
  struct Row {
    const char* name;
    const char* body;
    UpdateRelease release;
  };
  // Fields may sit at the top level or under platforms, keyed by the requested platform. Here
  // linux-x86_64 picks x and sx over the aarch64 entry. name serves when version is absent, and
  // notes and pub_date stay nullopt when missing.
  for (const auto& row : std::initializer_list<Row>{
           {"top level",
            R"({"version":"1.0.35","notes":"n","pub_date":"2026-01-02T03:04:05Z",
                            "url":"http://p/pkg","signature":"sig"})",
            {"1.0.35", "n", "2026-01-02T03:04:05Z", "http://p/pkg", "sig"}},
           {"name instead of version",
            R"({"name":"1.0.36","url":"u","signature":"s"})",
            {"1.0.36", std::nullopt, std::nullopt, "u", "s"}},
           {"under platforms",
            R"({"version":"1.0.35","platforms":{"linux-aarch64":{"url":"a","signature":"sa"},
                                                "linux-x86_64":{"url":"x","signature":"sx"}}})",
            {"1.0.35", std::nullopt, std::nullopt, "x", "sx"}},
       }) {
    const auto parsed = parse_update_answer(row.body, "linux-x86_64");
    // On failure the variant holds the reason, printed to show why.
    ASSERT_TRUE(std::holds_alternative<UpdateRelease>(parsed))
        << row.name << ": " << std::get<std::string>(parsed);
    const auto& got = std::get<UpdateRelease>(parsed);
    EXPECT_EQ(got.version, row.release.version) << row.name;
    EXPECT_EQ(got.notes, row.release.notes) << row.name;
    EXPECT_EQ(got.pub_date, row.release.pub_date) << row.name;
    EXPECT_EQ(got.url, row.release.url) << row.name;
    EXPECT_EQ(got.signature, row.release.signature) << row.name;
  }
}

TEST(UpdaterAnswerTest, RefusesMalformedAnswersSayingWhy) {
  struct Row {
    const char* body;
    const char* reason;
  };
  // Each body must yield a reason containing the listed text. A version that is not a string is
  // reported as missing, and an empty signature counts as none.
  for (const auto& [body, reason] : std::initializer_list<Row>{
           {"not json", "not a JSON object"},
           {"[1,2]", "not a JSON object"},
           {R"({"url":"u","signature":"s"})", "no `version`"},
           {R"({"version":7,"url":"u","signature":"s"})", "no `version`"},
           {R"({"version":"latest","url":"u","signature":"s"})", "not a dotted version"},
           {R"({"version":"1.0.35","signature":"s"})", "no package `url`"},
           {R"({"version":"1.0.35","url":"u"})", "no `signature`"},
           {R"({"version":"1.0.35","url":"u","signature":""})", "no `signature`"},
           {R"({"version":"1.0.35","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
            "no package for linux-x86_64"},
           {R"({"version":"1.0.35","platforms":{"linux-x86_64":{"url":"u"}}})", "no `signature`"},
       }) {
    const auto parsed = parse_update_answer(body, "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << body;
    EXPECT_NE(std::get<std::string>(parsed).find(reason), std::string::npos)
        << body << " → " << std::get<std::string>(parsed);
  }
}

// Starts each test with one executable, tovu, of mode 0750.
class UpdaterInstallTest : public tovu::testing::TempDirTest {
 protected:
  UpdaterInstallTest() : TempDirTest("install") {}

  void SetUp() override {
    fs::create_directories(dir);
    exe = dir / "tovu";
    write(exe, "old executable");
    fs::permissions(exe, fs::perms(0750));
  }

  // Sorted names of the directory's entries, so a temporary left behind shows as an extra name.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path exe;
};

TEST_F(UpdaterInstallTest, ReplacesTheExecutableKeepingTheOldOneUntilTheNewStarts) {
  // A stale previous copy must give way: after the install, tovu.previous holds the old executable
  // rather than the stale text.
  write(tovu::plugins::previous_executable(exe), "a stale previous one");
  tovu::plugins::install_executable(exe, "new executable");

  EXPECT_EQ(read(exe), "new executable");
  EXPECT_EQ(fs::status(exe).permissions(), fs::perms(0750));  // the mode is kept
  EXPECT_EQ(read(tovu::plugins::previous_executable(exe)), "old executable");
  EXPECT_EQ(names(), (std::vector<std::string>{"tovu", "tovu.previous"}));  // no temporary left

  // Once the new executable has started, the kept copy can go.
  tovu::plugins::remove_previous_executable(exe);
  EXPECT_EQ(names(), (std::vector<std::string>{"tovu"}));
}

TEST_F(UpdaterInstallTest, ChangesNothingWhenTheOldOneCannotBeKept) {
  // A directory where the previous executable goes: it can be neither removed nor replaced.
  const auto previous = tovu::plugins::previous_executable(exe);
  // A non-empty directory at the previous path can be neither removed nor renamed over, so install
  // throws system_error and the executable keeps its old bytes.
  fs::create_directories(previous / "occupied");
  EXPECT_THROW(tovu::plugins::install_executable(exe, "new executable"), std::system_error);
  EXPECT_EQ(read(exe), "old executable");
  EXPECT_EQ(names(), (std::vector<std::string>{"tovu", "tovu.previous"}));  // no temporary left
}

TEST_F(UpdaterInstallTest, FailsForAMissingExecutable) {
  // A missing executable throws and creates nothing, not even a previous copy.
  EXPECT_THROW(tovu::plugins::install_executable(dir / "absent", "x"), std::system_error);
  EXPECT_EQ(names(), (std::vector<std::string>{"tovu"}));
}

}  // namespace
