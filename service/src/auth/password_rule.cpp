#include "auth/password_rule.hpp"

#include <algorithm>
#include <cctype>

namespace tovu::auth {

bool meets_password_rule(std::string_view password) {
  const auto is = [&](int (*kind)(int)) {
    return std::any_of(password.begin(), password.end(),
                       [kind](char c) { return kind(static_cast<unsigned char>(c)) != 0; });
  };
  return password.size() >= 8 && is(::isalpha) && is(::isdigit);
}

}  // namespace tovu::auth
