#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::work {

// Dates arrive in the forms the screens send and are stored and answered in one form each.
// Day-first texts are always read day first. Anything that is not a real date is refused (none).

// A day: "yyyy-MM-dd", "dd/MM/yyyy", "dd-MM-yyyy", or an ISO 8601 date-time (its day) ->
// "yyyy-MM-dd".
std::optional<std::string> parse_day(std::string_view text);

// A moment: "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm",
// "dd/MM/yyyy", "dd-MM-yyyy", ISO 8601 date or date-time -> "yyyy-MM-dd HH:mm:ss" (a day alone is
// its midnight).
std::optional<std::string> parse_moment(std::string_view text);

// A custom field's stored forms: "dd/MM/yyyy" for "date", "dd/MM/yyyy HH:mm:ss" for
// "datetime-local" (seconds 00), from any form parse_moment reads.
std::optional<std::string> field_date(std::string_view text);
std::optional<std::string> field_datetime(std::string_view text);

}  // namespace tovu::work
