#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::http {

// What a text field from outside may hold. Lengths count characters (code points); control
// characters are refused everywhere, line breaks and tabs except where `multiline`.
struct TextRule {
  size_t max_length = 255;
  bool multiline = false;
};

namespace text_rule {
inline constexpr TextRule kLine{255, false};         // names, titles, codes, identifiers
inline constexpr TextRule kParagraph{10'000, true};  // descriptions and other free text
inline constexpr TextRule kSecret{1'024, false};     // passwords
inline constexpr TextRule kEmail{254, false};        // the longest address SMTP carries
}  // namespace text_rule

// The message for a text that breaks the rule, or nothing when it keeps it. `text` is UTF-8.
std::optional<std::string> text_rule_fault(std::string_view text, TextRule rule,
                                           const std::string& field);

// Trimmed and lower-cased.
std::string normalise_email(std::string email);
// Something@domain.tld of at most 254 characters.
bool is_valid_email(const std::string& email);

}  // namespace tovu::http
