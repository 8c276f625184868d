#include "auth/password_rule.hpp"

#include <locale.h>
#include <wctype.h>

namespace tovu::auth {

namespace {

// The code point starting at `at` of valid UTF-8 (request bodies are checked by the JSON
// parser), moving `at` past it.
char32_t next_code_point(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra && at < text.size(); ++i)
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  return code;
}

// Letters of every script count, as in the client's rule (\p{L}), whatever the process locale.
bool is_letter(char32_t code) {
  static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (unicode == nullptr)
    return code < 0x80 && ::iswalpha(static_cast<wint_t>(code));
  return ::iswalpha_l(static_cast<wint_t>(code), unicode) != 0;
}

}  // namespace

bool meets_password_rule(std::string_view password) {
  size_t characters = 0;
  bool letter = false;
  bool digit = false;
  for (size_t at = 0; at < password.size();) {
    const char32_t code = next_code_point(password, at);
    ++characters;
    letter = letter || is_letter(code);
    digit = digit || (code >= '0' && code <= '9');
  }
  return characters >= 8 && letter && digit;
}

}  // namespace tovu::auth
