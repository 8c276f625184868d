/*
 * Appends formatted records to one size-capped log file and rotates it to a single backup. write
 * builds the line outside the lock. It does the size check, rotation and append under the mutex,
 * so concurrent records stay whole.
 */
#include "plugins/log_file.h"

#include <glib.h>

#include <array>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace tovu::plugins {
namespace {

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::trace:
      return "TRACE";
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warn:
      return "WARN";
    case LogLevel::error:
      return "ERROR";
  }
  // A value outside the named levels is written as INFO.
  return "INFO";
}

std::string now_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> text{};
  // The format yields 19 characters, well inside the buffer, and strftime's returned count is the
  // length used.
  const std::size_t n = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text.data(), n);
}

}  // namespace

LogFile::LogFile(std::filesystem::path path, std::uintmax_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {}

void LogFile::write(LogLevel level, std::string_view target, std::string_view message) {
  if (level < LogLevel::info) {
    return;
  }
  std::string line = now_text();
  line.append(" ").append(level_name(level)).append(" ").append(target).append(": ");
  // One record, one line: line breaks inside a message are escaped.
  for (const char c : message) {
    if (c == '\n') {
      line += "\\n";
    } else if (c != '\r') {
      line += c;
    }
  }
  line += '\n';

  const std::lock_guard lock(mutex_);
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  // A missing file makes file_size fail, so there is no rotation. With max_bytes 1000, a 980-byte
  // file and a 30-byte line give 1010, so the file moves to .1 first; rename overwrites an
  // existing .1.
  if (!error && size + line.size() > max_bytes_) {
    std::filesystem::path old = path_;
    old += ".1";
    std::filesystem::rename(path_, old, error);
  }
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  out << line;
}

std::filesystem::path default_log_path(std::string_view app_id) {
  const std::string id(app_id);
  return std::filesystem::path(g_get_user_state_dir()) / id / "logs" / (id + ".log");
}

}  // namespace tovu::plugins
