/*
 * Converts between system_clock time points and the fixed-width UTC text used for stored
 * timestamps, keeping microseconds in both directions.
 */
#include "db/clock.hpp"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tovu::db {

std::string to_timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // The remainder is negative for times before the epoch, which the conversion below shifts back
  // into 0 to 999999.
  const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count() % 1000000;
  const std::time_t seconds = system_clock::to_time_t(when);
  std::tm utc{};
  // gmtime_r rather than local time, so the text is UTC whatever the host's zone; 1.5 s after the
  // epoch gives "1970-01-01T00:00:01.500000Z".
  gmtime_r(&seconds, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long>(micros < 0 ? micros + 1000000 : micros));
  return text;
}

std::chrono::system_clock::time_point from_timestamp(const std::string& text) {
  std::tm utc{};
  long micros = 0;
  // Six fields suffice: text without the fraction parses with micros left at 0, and fewer fields
  // throw.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%6ldZ", &utc.tm_year, &utc.tm_mon,
                  &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &micros) < 6)
    throw std::invalid_argument("not a timestamp: " + text);
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm reads the fields as UTC, matching gmtime_r in to_timestamp.
  return std::chrono::system_clock::from_time_t(timegm(&utc)) + std::chrono::microseconds(micros);
}

}  // namespace tovu::db
