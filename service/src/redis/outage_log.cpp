/*
 * Keeps one down flag under a mutex. The first lost() after a success logs an error, and the first
 * regained() after a loss logs the return; repeat calls stay silent.
 */
#include "redis/outage_log.hpp"

#include <spdlog/spdlog.h>

namespace tovu::redis {

void OutageLog::lost(std::string_view why) {
  std::lock_guard lock(mutex_);
  if (std::exchange(down_, true))
    return;
  spdlog::error(
      "Redis at {} is out of reach ({}): realtime events stay on this instance and rate limits "
      "count here until it returns",
      where_, why);
}

void OutageLog::regained() {
  std::lock_guard lock(mutex_);
  if (!std::exchange(down_, false))
    return;
  spdlog::info("Redis at {} is reachable again", where_);
}

bool OutageLog::reachable() const {
  std::lock_guard lock(mutex_);
  return !down_;
}

}  // namespace tovu::redis
