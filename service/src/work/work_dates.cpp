#include "work/work_dates.hpp"

#include <array>
#include <chrono>
#include <sstream>

#include <date/date.h>

namespace tovu::work {

namespace {

using Moment = date::local_time<std::chrono::seconds>;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Years below 1000 come from two-digit years ("05/03/24"), never meant as such.
bool plausible(const date::year_month_day& day) {
  return day.ok() && day.year() >= date::year{1000} && day.year() <= date::year{9999};
}

// Reads `text` whole with one format. An ISO zone ("Z" or an offset) is read and set aside:
// the written wall time is kept, since the day a person picked is the day they see.
std::optional<Moment> read(std::string_view text, const char* format) {
  std::istringstream in{std::string(text)};
  date::local_time<std::chrono::milliseconds> value;
  std::chrono::minutes offset{};
  in >> date::parse(format, value, offset);
  if (in.fail() || in.peek() != std::char_traits<char>::eof())
    return std::nullopt;
  const auto moment = date::floor<std::chrono::seconds>(value);
  if (!plausible(date::year_month_day{date::floor<date::days>(moment)}))
    return std::nullopt;
  return moment;
}

// Every form, day first where the day leads; the first that reads the whole text wins.
std::optional<Moment> read_any(std::string_view text) {
  static constexpr std::array kForms = {
      "%Y-%m-%d %H:%M:%S",    "%Y-%m-%d %H:%M",   "%Y-%m-%d",
      "%d/%m/%Y %H:%M:%S",    "%d/%m/%Y %H:%M",   "%d/%m/%Y",
      "%d-%m-%Y %H:%M:%S",    "%d-%m-%Y %H:%M",   "%d-%m-%Y",
      "%Y-%m-%dT%H:%M:%S",    "%Y-%m-%dT%H:%M",   "%Y-%m-%dT%H:%M:%SZ",
      "%Y-%m-%dT%H:%M:%S%Ez", "%Y-%m-%dT%H:%M%Ez"};
  text = trimmed(text);
  if (text.empty())
    return std::nullopt;
  for (const char* format : kForms) {
    if (auto moment = read(text, format))
      return moment;
  }
  return std::nullopt;
}

std::string format(const char* pattern, const Moment& moment) {
  return date::format(pattern, moment);
}

}  // namespace

std::optional<std::string> parse_day(std::string_view text) {
  const auto moment = read_any(text);
  return moment ? std::optional(format("%Y-%m-%d", *moment)) : std::nullopt;
}

std::optional<std::string> parse_moment(std::string_view text) {
  const auto moment = read_any(text);
  return moment ? std::optional(format("%Y-%m-%d %H:%M:%S", *moment)) : std::nullopt;
}

std::optional<std::string> field_date(std::string_view text) {
  const auto moment = read_any(text);
  return moment ? std::optional(format("%d/%m/%Y", *moment)) : std::nullopt;
}

std::optional<std::string> field_datetime(std::string_view text) {
  const auto moment = read_any(text);
  if (!moment)
    return std::nullopt;
  return format("%d/%m/%Y %H:%M:00", *moment);
}

}  // namespace tovu::work
