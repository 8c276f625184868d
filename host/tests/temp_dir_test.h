#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace tovu::testing {

// A fixture with a fresh directory of its own per test (named after the process and the test,
// so parallel runs never share one), removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  explicit TempDirTest(const std::string& prefix)
      : dir(std::filesystem::temp_directory_path() /
            ("tovu-" + prefix + "-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(dir);
  }
  ~TempDirTest() override { std::filesystem::remove_all(dir); }

  const std::filesystem::path dir;
};

}  // namespace tovu::testing
