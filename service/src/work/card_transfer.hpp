#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::work {

// What an item carries when it leaves one environment for another, inside the caller's
// transaction. Custom-field values go to the destination's field of the same name (trimmed,
// without case) and type, a choice to the option of the same text; labels to the destination's
// label of the same name. Anything without a match stays where it was (values) or comes off
// (labels), and gets a history entry saying so, so that nothing is dropped unseen. Answers the
// history entries appended.
std::vector<nlohmann::json> transfer_card_data(db::Connection& db, int64_t card_id,
                                               int64_t acting_user, int64_t from_environment,
                                               int64_t to_environment);

// The item and its live descendants, the item first, parents before children.
std::vector<int64_t> card_subtree(db::Connection& db, int64_t card_id);

}  // namespace tovu::work
