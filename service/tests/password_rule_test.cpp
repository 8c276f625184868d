/*
 * Checks meets_password_rule against a table of passwords, each run under SCOPED_TRACE so that a
 * failing case prints the password it was checking.
 */
#include <gtest/gtest.h>

#include "auth/password_rule.hpp"

namespace tovu::auth {
namespace {

TEST(PasswordRule, EightCharactersWithALetterOfAnyScriptAndADigit) {
  struct Case {
    std::string password;
    bool accepted;
  };
  // Length is counted in characters, not bytes: "ãããã1" is nine UTF-8 bytes but only five
  // characters, so it is refused, and "€€€€€€€1" is refused because it has no letter.
  const std::vector<Case> cases = {
      {"abcdefg1", true},  {"ãbcdefg1", true},   {"ããããããã1", true},  {"абвгдеж1", true},
      {"abcdef1", false},  {"ãããã1", false},     {"abcdefgh", false}, {"12345678", false},
      {"€€€€€€€1", false}, {"        1", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(meets_password_rule(c.password), c.accepted);
  }
}

}  // namespace
}  // namespace tovu::auth
