#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.hpp"
#include "work/card_access.hpp"
#include "work/field_definition.hpp"
#include "work/upload_storage.hpp"

namespace tovu::work {

// An item and one of its environments' fields, as a value write reaches them: the caller holds
// "edit" on the item and in the field's environment (a private item: its own people), and the
// field belongs to an environment of the item (else 422).
struct ValueTarget {
  CardScope card;
  FieldDefinition field;
};
ValueTarget require_value_target(db::Connection& db, int64_t user_id, CardScope card,
                                 int64_t field_id);

// The one value row of the item and field, made empty ("null") when there is none yet.
int64_t value_row(db::Connection& db, int64_t card_id, int64_t field_id);

// A value as people read it in the history: the text, the option's text, the linked item's id,
// or none when empty.
std::optional<std::string> displayed_value(db::Connection& db, int64_t value_id);

// The value as the detail reads it ({id, input_card_id, content, option_select, relation_card,
// files, ...}); the linked item only when `viewer` may see it.
nlohmann::json value_json(db::Connection& db, const UploadStorage& uploads, int64_t viewer,
                          int64_t value_id);

// Records a value change in the item's history and touches the item; the answer goes to
// publish_history_appended after commit. Nothing when the displayed value did not change.
std::optional<nlohmann::json> record_value_change(db::Connection& db, int64_t user_id,
                                                  const ValueTarget& target,
                                                  const std::optional<std::string>& before,
                                                  const std::optional<std::string>& after);

}  // namespace tovu::work
