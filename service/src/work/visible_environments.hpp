#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/database.hpp"

namespace tovu::work {

// One environment a company member may see, where it is filed, and whether it is a favourite.
struct VisibleEnvironment {
  int64_t id = 0;
  std::optional<int64_t> folder_id;
  bool favorite = false;
};

// Every environment of the company the user may see, by id, in one query: what effective_role
// grants a company member (an explicit role, or a public environment), trashed ones left out.
// The caller must already be known as a member of the company.
std::vector<VisibleEnvironment> visible_environments(db::Connection& db, int64_t user_id,
                                                     int64_t company_id);

// The same, only those filed in one folder (nothing: at the root).
std::vector<int64_t> visible_environments_in(db::Connection& db, int64_t user_id,
                                             int64_t company_id, std::optional<int64_t> folder_id);

}  // namespace tovu::work
