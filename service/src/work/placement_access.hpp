#pragma once

#include <cstdint>
#include <string>

#include "auth/environment_role.hpp"
#include "db/database.hpp"
#include "work/card_access.hpp"

namespace tovu::work {

// One placement as the caller reaches it: the item must be visible to them, and their role in
// the placement's own environment at least `needed`.
struct PlacementScope {
  int64_t id = 0;
  int64_t card_id = 0;
  int64_t environment_id = 0;
  int64_t pipeline_id = 0;
  int64_t sort_card = 0;
  bool default_environment = false;
  CardScope card;
};

// Missing, or its item missing, trashed or foreign: 404; hidden or below `needed`: 403.
PlacementScope require_placement(db::Connection& db, int64_t user_id, int64_t pivot_id,
                                 auth::EnvironmentRole needed);

// Whether `pipeline_id` is a live section of `environment_id`.
bool section_in_environment(db::Connection& db, int64_t pipeline_id, int64_t environment_id);

// A section's name, as history entries show where an item went.
std::string section_name(db::Connection& db, int64_t pipeline_id);

}  // namespace tovu::work
