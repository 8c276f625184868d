/*
 * Maps between role names and EnvironmentRole values through one table, kRoles, which is read in
 * both directions. Input is trimmed of surrounding whitespace and lower-cased byte by byte before
 * matching, so " Edit " reads as edit. parse_environment_role falls back to view for any other
 * text and logs that text.
 */
#include "auth/environment_role.hpp"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <set>

namespace tovu::auth {

namespace {

constexpr std::array<std::pair<std::string_view, EnvironmentRole>, 5> kRoles = {{
    {"owner", EnvironmentRole::owner},
    {"complete_access", EnvironmentRole::complete_access},
    {"edit", EnvironmentRole::edit},
    {"comment", EnvironmentRole::comment},
    {"view", EnvironmentRole::view},
}};

std::string normalised(std::string_view text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

void warn_once(const std::string& value) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard lock(mutex);
  // The set stops growing at 1000 values, after which new unknown values are no longer logged.
  // Each logged value is cut to 64 characters.
  if (seen.size() < 1000 && seen.insert(value).second) {
    spdlog::warn(
        "unknown environment role \"{}\" ranks as view; expected owner, complete_access, edit, "
        "comment or view",
        value.substr(0, 64));
  }
}

}  // namespace

std::optional<EnvironmentRole> exact_environment_role(std::string_view text) {
  const std::string name = normalised(text);
  for (const auto& [known, role] : kRoles) {
    if (name == known)
      return role;
  }
  return std::nullopt;
}

EnvironmentRole parse_environment_role(std::string_view text) {
  if (auto role = exact_environment_role(text))
    return *role;
  warn_once(normalised(text));
  return EnvironmentRole::view;
}

std::string environment_role_name(EnvironmentRole role) {
  for (const auto& [name, known] : kRoles) {
    if (known == role)
      return std::string(name);
  }
  // Reached only for a value outside the five enumerators, such as one cast from an integer.
  return "view";
}

}  // namespace tovu::auth
