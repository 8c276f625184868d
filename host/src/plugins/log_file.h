#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "host_log.h"

namespace tovu::plugins {

// The host's one log file: records of Info and above, one line each
// ("2025-01-31 12:00:00 INFO app_lib::chat_notifications: text"). When a record would take the
// file past `max_bytes`, the file becomes `<name>.1` (replacing the previous one) and a new one
// begins. Safe from any thread; a file that cannot be written drops its records.
class LogFile {
 public:
  LogFile(std::filesystem::path path, std::uintmax_t max_bytes);
  void write(LogLevel level, std::string_view target, std::string_view message);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::uintmax_t max_bytes_;
  std::mutex mutex_;
};

// `$XDG_STATE_HOME/<app id>/logs/<app id>.log`.
std::filesystem::path default_log_path(std::string_view app_id);

}  // namespace tovu::plugins
