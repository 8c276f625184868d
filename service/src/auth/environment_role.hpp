#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovu::auth {

// What a person may do inside an environment, lowest first; each role includes those below it.
enum class EnvironmentRole { view = 0, comment = 1, edit = 2, complete_access = 3, owner = 4 };

// A stored or requested role, trimmed and lower-cased. Anything else ranks as "view"; each
// distinct unknown value is logged once per run.
EnvironmentRole parse_environment_role(std::string_view text);
// Only the five names, trimmed and lower-cased; nothing otherwise. For requests that set a role.
std::optional<EnvironmentRole> exact_environment_role(std::string_view text);
std::string environment_role_name(EnvironmentRole role);

inline bool at_least(EnvironmentRole held, EnvironmentRole needed) {
  return static_cast<int>(held) >= static_cast<int>(needed);
}

}  // namespace tovu::auth
