#pragma once

#include <string_view>

namespace tovu::auth {

// One rule for every new password (sign-up and reset), the client's too: at least 8 characters
// (code points), holding a letter of any script and a digit.
inline constexpr const char* kPasswordRuleMessage =
    "A senha deve ter ao menos 8 caracteres, com letras e números.";

bool meets_password_rule(std::string_view password);

}  // namespace tovu::auth
