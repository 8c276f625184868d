#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::work {

// One entry of an item's activity history: `type` ("created", "add", "remove", "update",
// "alter", "move", "field_changed", ...) and `field` as the detail panel reads them.
struct HistoryChange {
  std::string type;
  std::string field;
  std::optional<std::string> old_value;
  std::optional<std::string> new_value;
  std::string field_label;
  std::string description;
};

// Appends an entry inside the caller's open transaction, with `params` {field, old_value,
// new_value}, and answers it as the client reads it ({id, type, field, old_value, new_value,
// field_label, description, user, created_at, params}). `card.history_appended` goes out after
// commit: the caller passes the answer to publish_history_appended (card_events.hpp).
nlohmann::json append_history(db::Connection& db, int64_t card_id, std::optional<int64_t> user_id,
                              const HistoryChange& change);

}  // namespace tovu::work
