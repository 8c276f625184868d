#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/environment_role.hpp"
#include "db/database.hpp"

namespace tovu::work {

// One placement of an item on a board.
struct CardPlacement {
  int64_t pivot_id = 0;
  int64_t environment_id = 0;
  int64_t pipeline_id = 0;
  bool default_environment = false;
};

// An item as the caller reaches it.
struct CardScope {
  int64_t id = 0;
  std::string uuid;
  int64_t company_id = 0;
  std::optional<int64_t> creator_id;
  std::optional<int64_t> parent_card_id;
  bool is_private = false;
  bool restricted = false;
  std::vector<CardPlacement> placements;  // every placement, default environment first
  // The caller's best role over the placements through which they see the item. A private
  // item gives its creator and assignees "edit" and nobody anything else.
  auth::EnvironmentRole role{};
};

// Who sees an item: "view" in one of its environments and, when it is restricted, there
// "complete_access" or their id among the allowed users. A private item: its creator and its
// assignees only. A trashed item, or one in a trashed environment only, is seen by nobody here.
//
// Resolves an item and requires `needed`. Missing, trashed or outside the caller's companies:
// HttpError 404; hidden from a member of its company, or below `needed`: HttpError 403.
CardScope require_card(db::Connection& db, int64_t user_id, int64_t card_id,
                       auth::EnvironmentRole needed);
CardScope require_card_by_uuid(db::Connection& db, int64_t user_id, const std::string& uuid,
                               auth::EnvironmentRole needed);

// The caller's role on an item they may see; none when hidden, trashed or unknown.
std::optional<auth::EnvironmentRole> card_role(db::Connection& db, int64_t user_id,
                                               int64_t card_id);

// A SQL condition, true for the rows of `card_alias` (a `cards` alias) that `user_id` may see;
// its parameters are appended to `params` in order. Every list, count, page, picker, pending
// list and relation title joins it, so that a hidden item is absent everywhere.
std::string visible_card_condition(std::string_view card_alias, int64_t user_id,
                                   std::vector<db::Value>& params);

// For events: who, among the people holding a role in `environment_id`, may see the item.
// `everyone` when the item is neither restricted nor private (a plain publish reaches the right
// people); otherwise `viewers` and `others` split the environment's people.
struct CardAudience {
  bool everyone = true;
  std::vector<int64_t> viewers;
  std::vector<int64_t> others;
};
CardAudience card_audience(db::Connection& db, int64_t card_id, int64_t environment_id);

}  // namespace tovu::work
