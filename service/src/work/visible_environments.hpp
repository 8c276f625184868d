#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/database.hpp"

namespace tovu::work {

// Every environment of the company the user may see, by id, in one query: what effective_role
// grants a company member (an explicit role, or a public environment), trashed ones left out.
// The caller must already be known as a member of the company. Rows carry
// EnvironmentRecordWriter's columns and `favorite_of`, not null for the user's favourites.
std::vector<db::Row> visible_environment_rows(db::Connection& db, int64_t user_id,
                                              int64_t company_id);

// The ids of the same, only those filed in one folder (nothing: at the root).
std::vector<int64_t> visible_environments_in(db::Connection& db, int64_t user_id,
                                             int64_t company_id, std::optional<int64_t> folder_id);

}  // namespace tovu::work
