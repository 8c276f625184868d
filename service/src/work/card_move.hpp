#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.hpp"
#include "work/card_access.hpp"

namespace tovu::work {

// What a move changed, for the events sent after commit.
struct MoveOutcome {
  struct Left {
    int64_t card_id = 0;
    int64_t pipeline_id = 0;
    std::optional<int64_t> parent_card_id;
  };
  int64_t company_id = 0;
  int64_t from_environment = 0;
  int64_t from_pipeline = 0;
  int64_t to_environment = 0;
  int64_t to_pipeline = 0;
  std::vector<Left> left;      // placements that left the origin environment
  std::vector<int64_t> moved;  // the item and its descendants
  std::vector<std::pair<int64_t, nlohmann::json>> history;
};

// Moves an item the caller may edit, with its subtree, to a section of another environment
// (where the caller needs "edit" too), carrying values and labels (card_transfer.hpp). A
// subtask leaves its parent. Inside the caller's transaction; refusals are HttpErrors.
MoveOutcome move_to_environment(db::Connection& db, const CardScope& card, int64_t acting_user,
                                int64_t destination_environment, int64_t pipeline_id);

// Makes an item a subtask of another one the caller may see; a parent inside the item's own
// subtree (or the item itself) is a cycle and answers 422. Answers the history entries.
std::vector<std::pair<int64_t, nlohmann::json>> move_under(db::Connection& db,
                                                           const CardScope& card,
                                                           int64_t acting_user,
                                                           int64_t parent_card_id);

}  // namespace tovu::work
