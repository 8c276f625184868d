/*
 * Normalises and checks what clients send for custom fields. A field type is trimmed, lower-cased
 * and mapped from older names before it is matched against kFieldTypes. Number text and option
 * colours are validated, and a chip colour is picked from the first letter of a title. The
 * functions share no state.
 */
#include "work/field_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tovu::work {

namespace {

// Strips leading and trailing whitespace before lower-casing, so " DateTime " becomes "datetime".
// The casts to unsigned char keep bytes above 127 valid for the <cctype> calls.
std::string trimmed_lower(std::string_view sent) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!sent.empty() && blank(sent.front()))
    sent.remove_prefix(1);
  while (!sent.empty() && blank(sent.back()))
    sent.remove_suffix(1);
  std::string type(sent);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type;
}

bool is_text_like(std::string_view type) {
  return type == "text" || type == "number" || type == "link";
}

bool is_hex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::optional<std::string> field_type(std::string_view sent) {
  std::string type = trimmed_lower(sent);
  // Older names are mapped only after trimming and lower-casing, so " WebSite " ends as "link".
  if (type == "datetime")
    type = "datetime-local";
  else if (type == "site" || type == "website")
    type = "link";
  else if (type == "relatition")
    type = "relation";
  if (std::find(std::begin(kFieldTypes), std::end(kFieldTypes), type) == std::end(kFieldTypes))
    return std::nullopt;
  return type;
}

bool type_change_keeps_values(std::string_view from, std::string_view to) {
  if (from == to)
    return true;
  // Any pair among text, number and link keeps values, such as number to link. Date to
  // datetime-local works one way only; the reverse falls through to false.
  if (is_text_like(from) && is_text_like(to))
    return true;
  return from == "date" && to == "datetime-local";
}

bool is_decimal_number(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    text.remove_prefix(1);
  bool digits_before = false;
  bool separator = false;
  bool digits_after = false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      (separator ? digits_after : digits_before) = true;
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  // A digit must come before the separator and, if there is a separator, after it too. So "-3,5"
  // and "+7" pass, while ".5", "3.", "+" and "" fail.
  return digits_before && (!separator || digits_after);
}

std::string option_color(std::string_view sent) {
  if (sent.size() != 4 && sent.size() != 7)
    return "";
  if (sent.front() != '#' || !std::all_of(sent.begin() + 1, sent.end(), is_hex))
    return "";
  std::string color = "#";
  for (char c : sent.substr(1)) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    color += lower;
    // In the short form each digit is written twice, so "#AbC" becomes "#aabbcc"; the long form is
    // only lower-cased.
    if (sent.size() == 4)
      color += lower;
  }
  return color;
}

std::string relation_color(std::string_view title) {
  static constexpr std::array<const char*, 26> kColors = {
      "#3B82F6", "#10B981", "#6366F1", "#8B5CF6", "#F59E0B", "#EC4899", "#14B8A6",
      "#EF4444", "#10B981", "#F59E0B", "#F43F5E", "#84CC16", "#06B6D4", "#D946EF",
      "#8B5CF6", "#0EA5E9", "#F97316", "#60A5FA", "#4ADE80", "#818CF8", "#A78BFA",
      "#FBBF24", "#F472B6", "#2DD4BF", "#FB7185", "#34D399"};
  if (title.empty())
    return "#D1D5DB";
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(title.front())));
  // Letters are folded to upper case, so "b" and "B" both take index 1. Empty titles and titles
  // starting with a non-letter get the fixed fallback colour.
  if (first < 'A' || first > 'Z')
    return "#D1D5DB";
  return kColors[static_cast<size_t>(first - 'A')];
}

}  // namespace tovu::work
