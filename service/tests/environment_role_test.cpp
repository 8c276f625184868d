/*
 * Checks how stored role text is read and ranked. parse_environment_role trims the text and
 * lower-cases it before matching, and falls back to view for anything it does not recognise.
 * exact_environment_role reports no value in those same fallback cases. at_least compares roles on
 * a five-step ladder.
 */
#include <gtest/gtest.h>

#include "auth/environment_role.hpp"

namespace tovu::auth {
namespace {

TEST(EnvironmentRole, StoredValuesRankAfterTrimmingAndLowerCasingUnknownAsView) {
  struct Case {
    std::string text;
    EnvironmentRole parsed;
    bool exact;
  };
  const std::vector<Case> cases = {
      {"owner", EnvironmentRole::owner, true},
      {"  Complete_Access \t", EnvironmentRole::complete_access, true},
      {"EDIT", EnvironmentRole::edit, true},
      {"comment", EnvironmentRole::comment, true},
      {"view", EnvironmentRole::view, true},
      {"admin", EnvironmentRole::view, false},
      {"own er", EnvironmentRole::view, false},
      {"", EnvironmentRole::view, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_environment_role(c.text), c.parsed);
    // exact is false on every fallback row, so a view from parse alone cannot tell a stored "view"
    // from unknown text such as "admin" or an empty string.
    EXPECT_EQ(exact_environment_role(c.text).has_value(), c.exact);
  }
}

TEST(EnvironmentRole, EachRoleIncludesThoseBelowIt) {
  const std::vector<EnvironmentRole> ladder = {
      EnvironmentRole::view, EnvironmentRole::comment, EnvironmentRole::edit,
      EnvironmentRole::complete_access, EnvironmentRole::owner};
  // The ladder is listed lowest first, so held >= needed on the indexes is the expected answer.
  // For example, edit (2) meets comment (1) but not owner (4). The first check also round-trips
  // each role through its name.
  for (size_t held = 0; held < ladder.size(); ++held) {
    EXPECT_EQ(parse_environment_role(environment_role_name(ladder[held])), ladder[held]);
    for (size_t needed = 0; needed < ladder.size(); ++needed)
      EXPECT_EQ(at_least(ladder[held], ladder[needed]), held >= needed);
  }
}

}  // namespace
}  // namespace tovu::auth
