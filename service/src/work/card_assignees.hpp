#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "db/database.hpp"
#include "work/card_access.hpp"

namespace tovu::work {

// Assignees and labels of an item, changed inside the caller's transaction. Each answers the
// history entry it appended (for publishing after commit), none when nothing changed.

// The assignee must hold a role in one of the item's environments; for a private item, be a
// member of its company. Anyone else: 422 on `user_id`.
std::optional<nlohmann::json> add_responsible(db::Connection& db, const CardScope& card,
                                              int64_t acting_user, int64_t user_id);
std::optional<nlohmann::json> remove_responsible(db::Connection& db, const CardScope& card,
                                                 int64_t acting_user, int64_t user_id);

// The label must belong to one of the item's environments (422 on `label_card_id` otherwise).
std::optional<nlohmann::json> add_label(db::Connection& db, const CardScope& card,
                                        int64_t acting_user, int64_t label_id);
std::optional<nlohmann::json> remove_label(db::Connection& db, const CardScope& card,
                                           int64_t acting_user, int64_t label_id);

}  // namespace tovu::work
