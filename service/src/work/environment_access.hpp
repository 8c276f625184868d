#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace tovu::work
