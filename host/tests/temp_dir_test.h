#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tovu::testing {

// A fixture with a fresh directory of its own per test (named after the process and the test,
// so parallel runs never share one), removed afterwards, and the whole-file reads and writes its
// tests check files with.
class TempDirTest : public ::testing::Test {
 protected:
  explicit TempDirTest(const std::string& prefix)
      : dir(std::filesystem::temp_directory_path() /
            ("tovu-" + prefix + "-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(dir);
  }
  ~TempDirTest() override { std::filesystem::remove_all(dir); }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  const std::filesystem::path dir;
};

}  // namespace tovu::testing
