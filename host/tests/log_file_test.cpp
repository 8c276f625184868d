/*
 * Tests LogFile, which appends log records to a file with a byte limit. Records below info are not
 * kept, and each kept record becomes one line with the level and target before the message, with
 * newlines escaped as "\n". When the file would pass its limit it moves to "tovu.log.1" and a new
 * file starts, so both files stay within the limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plugins/log_file.h"
#include "temp_dir_test.h"

namespace {

namespace fs = std::filesystem;
using tovu::LogLevel;

class LogFileTest : public tovu::testing::TempDirTest {
 protected:
  LogFileTest() : TempDirTest("log") {}
};

TEST_F(LogFileTest, KeepsInfoAndAboveAsOneLineEachWithTheTarget) {
  tovu::plugins::LogFile log(dir / "logs" / "tovu.log", 1 << 20);
  log.write(LogLevel::debug, "app_lib::titlebar_buttons", "not kept");
  log.write(LogLevel::trace, "app_lib::titlebar_buttons", "not kept either");
  log.write(LogLevel::info, "app_lib::chat_notifications", "[TovuNotif] granted=true");
  log.write(LogLevel::warn, "app_lib::titlebar_buttons", "two\nlines");
  const std::string text = read(dir / "logs" / "tovu.log");
  EXPECT_EQ(text.find("not kept"), std::string::npos) << text;
  EXPECT_NE(text.find(" INFO app_lib::chat_notifications: [TovuNotif] granted=true\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" WARN app_lib::titlebar_buttons: two\\nlines\n"), std::string::npos) << text;
  // Two newline characters mean exactly the info and warn records were written, the warn message's
  // line break having been escaped.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// Ten records of about fifty bytes each against a 200-byte limit force rotation: the newest record
// is in the current file and the first has left it.
TEST_F(LogFileTest, RotatesBeforeTheFilePassesItsLimit) {
  const fs::path path = dir / "tovu.log";
  tovu::plugins::LogFile log(path, 200);
  for (int i = 0; i < 10; ++i) {
    log.write(LogLevel::info, "t", "record " + std::to_string(i) + std::string(40, 'x'));
  }
  EXPECT_LE(fs::file_size(path), 200U);
  EXPECT_LE(fs::file_size(dir / "tovu.log.1"), 200U);
  EXPECT_NE(read(path).find("record 9"), std::string::npos);
  EXPECT_EQ(read(path).find("record 0"), std::string::npos);
}

}  // namespace
