/*
 * Checks outside text against a TextRule in one pass over its UTF-8 bytes, and trims, lower-cases
 * and checks e-mail addresses.
 */
#include "http/text_rules.hpp"

#include <algorithm>
#include <regex>

namespace tovu::http {

namespace {

bool is_line_break_or_tab(unsigned char c) {
  return c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

std::optional<std::string> text_rule_fault(std::string_view text, TextRule rule,
                                           const std::string& field) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // C0 controls, DEL, and C1 controls (U+0080 to U+009F, written C2 80 to C2 9F).
    const bool control = (c < 0x20 && !(rule.multiline && is_line_break_or_tab(c))) || c == 0x7F ||
                         (c == 0xC2 && next >= 0x80 && next <= 0x9F);
    if (control)
      return "O campo " + field + " contém caracteres de controle.";
    // Each byte that is not a continuation byte (10xxxxxx) starts a code point: "ção" is 5 bytes
    // and 3 characters.
    if ((c & 0xC0) != 0x80)
      ++characters;
  }
  // Length is judged after the whole scan, so a control character anywhere is reported first;
  // empty text keeps every rule.
  if (characters > rule.max_length)
    return "O campo " + field + " deve ter no máximo " + std::to_string(rule.max_length) +
           " caracteres.";
  return std::nullopt;
}

std::string normalise_email(std::string email) {
  email.erase(0, email.find_first_not_of(" \t"));
  // On a blank string the line above already empties it, and npos + 1 wraps to 0 here.
  email.erase(email.find_last_not_of(" \t") + 1);
  std::transform(email.begin(), email.end(), email.begin(), ::tolower);
  return email;
}

bool is_valid_email(const std::string& email) {
  static const std::regex pattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
  return email.size() <= text_rule::kEmail.max_length && std::regex_match(email, pattern);
}

}  // namespace tovu::http
