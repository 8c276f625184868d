#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/environment_role.hpp"
#include "db/database.hpp"

namespace tovu::work {

// An environment as the caller reaches it.
struct EnvironmentScope {
  int64_t id = 0;
  int64_t company_id = 0;
  std::string uuid;
  std::string permission;        // "public" or "private"
  std::string company_role;      // the caller's: "owner", "manager" or "member"
  auth::EnvironmentRole role{};  // the caller's effective role
};

// The role rule on facts already read: `explicit_role` as stored, the environment's visibility,
// whether the person belongs to its company and whether it is trashed. Lists that read many
// environments in one query apply it row by row.
std::optional<auth::EnvironmentRole> role_from(const std::optional<std::string>& explicit_role,
                                               const std::string& permission, bool company_member,
                                               bool trashed);

// The caller's effective role: the explicit one, else "edit" for a member of the environment's
// company when the environment is public, else none. A trashed environment, or one of a company
// the caller does not belong to, gives none. REST handlers and the channel rule both ask this.
std::optional<auth::EnvironmentRole> effective_role(db::Connection& db, int64_t user_id,
                                                    int64_t environment_id);

// Resolves an environment for the caller and requires `needed`. Missing, trashed or outside the
// caller's companies: HttpError 404; a member of its company below `needed`: HttpError 403.
EnvironmentScope require_environment(db::Connection& db, int64_t user_id, int64_t environment_id,
                                     auth::EnvironmentRole needed);
EnvironmentScope require_environment_by_uuid(db::Connection& db, int64_t user_id,
                                             const std::string& uuid, auth::EnvironmentRole needed);

// Everyone holding a role in a live environment now: its explicit members who belong to the
// company and, when it is public, every other member of the company.
std::vector<int64_t> users_with_access(db::Connection& db, int64_t environment_id);
// The members of the environment's company with no explicit role there: a public environment
// reaches them only through its visibility.
std::vector<int64_t> implicit_members(db::Connection& db, int64_t environment_id);

}  // namespace tovu::work
