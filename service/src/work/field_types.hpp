#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::work {

// The types a field may be created with.
inline constexpr std::string_view kFieldTypes[] = {"text",           "number", "link",     "date",
                                                   "datetime-local", "select", "relation", "file"};

// A type as sent: trimmed and lower-cased, older names read as the newer ones ("datetime",
// "site", "website", "relatition"). Nothing for a type fields cannot be created with.
std::optional<std::string> field_type(std::string_view sent);

// Whether the values of a field survive a change of its type: within text, number and link they
// stay as typed, and a date becomes that day's midnight. Any other change would lose them.
bool type_change_keeps_values(std::string_view from, std::string_view to);

// A number as the number box sends it: optional sign, digits, and one "." or "," decimal
// separator. Nothing else is a number here (no exponents, infinities or NaN).
bool is_decimal_number(std::string_view text);

// An option colour: "#rgb" (each digit doubled) or "#rrggbb", in lower case; any other text
// (a colour name, say) is no colour, "".
std::string option_color(std::string_view sent);

// The colour of a linked item's chip, from the first letter of its title.
std::string relation_color(std::string_view title);

// Whether a stored value's text stands for no value.
inline bool is_empty_content(std::string_view content) {
  return content.empty() || content == "null";
}

}  // namespace tovu::work
