#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::work {

// The Card record the client reads: every field of the item with its assignees
// (`responsable`), labels (`label_cards_active`), flattened custom-field values (`inputs`),
// placements (`card_pivots`, and `card_pivots_filtered` for `viewer`), counters, `parent`,
// `visibility` {restricted, allowed_user_ids} and `checklist_summary`.
// Without a viewer, the record shared on channels: viewer-independent fields only
// (`card_pivots_filtered` and each placement's `user_permission` left out).
// The list form reads any number of items in a fixed number of queries; records come in the
// order of `ids`, unknown ids skipped. Visibility is the caller's to check.
std::vector<nlohmann::json> card_records(db::Connection& db, std::optional<int64_t> viewer,
                                         const std::vector<int64_t>& ids);
std::optional<nlohmann::json> card_record(db::Connection& db, std::optional<int64_t> viewer,
                                          int64_t card_id);

// A placement as pages hold it: {id, card_id, card_pivot_id, pipeline_id, sort_card,
// default_environment, environment_id, card}.
std::optional<nlohmann::json> placement_record(db::Connection& db, std::optional<int64_t> viewer,
                                               int64_t pivot_id);

// One page of a section as the board reads it: {data: [placement], total, current_page,
// last_page, per_page}, ordered by position, holding only items `viewer` may see.
// `per_page` is at most 100.
nlohmann::json section_page(db::Connection& db, int64_t viewer, int64_t pipeline_id, int page,
                            int per_page);

}  // namespace tovu::work
