#pragma once

#include <chrono>
#include <string>

namespace tovu::db {

// Timestamps are stored and answered as ISO 8601 UTC text: "2026-12-16T08:15:30.000000Z".
std::string to_timestamp(std::chrono::system_clock::time_point when);
inline std::string now_timestamp() {
  return to_timestamp(std::chrono::system_clock::now());
}
std::chrono::system_clock::time_point from_timestamp(const std::string& text);

}  // namespace tovu::db
