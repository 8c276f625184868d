/*
 * Writes one activity entry for an item and answers it in the shape clients read. append_history
 * takes one timestamp, stores the change with a JSON params copy of the field and both values, and
 * then builds the answer from the same values. The answer also carries the acting user's name,
 * photo path and avatar color and letter. The write goes through the caller's connection, so the
 * row commits or rolls back with the caller's transaction.
 */
#include "work/card_history.hpp"

#include "core/user_record.hpp"
#include "db/clock.hpp"

namespace tovu::work {

namespace {

using nlohmann::json;

// An absent value becomes JSON null rather than an empty string, so clients can tell no value from
// an empty one.
json optional_value(const std::optional<std::string>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

json append_history(db::Connection& db, int64_t card_id, std::optional<int64_t> user_id,
                    const HistoryChange& change) {
  // One timestamp serves both the stored row and the answer, so the broadcast entry matches the
  // row.
  const std::string now = db::now_timestamp();
  const json params = {{"field", change.field},
                       {"old_value", optional_value(change.old_value)},
                       {"new_value", optional_value(change.new_value)}};
  const auto nullable = [](const std::optional<std::string>& value) -> db::Value {
    return value ? db::Value(*value) : db::Value(nullptr);
  };
  const int64_t id = db.insert(
      "INSERT INTO card_history (card_id, user_id, type, field, old_value, new_value, "
      "field_label, description, params, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {card_id, user_id ? db::Value(*user_id) : db::Value(nullptr), change.type, change.field,
       nullable(change.old_value), nullable(change.new_value), change.field_label,
       change.description, params.dump(), now});
  // The user stays null when there is no user_id, and also when no user row is found.
  json user = nullptr;
  if (user_id) {
    if (auto row = db.query_one("SELECT id, name, profile_photo_path FROM users WHERE id = ?",
                                {*user_id})) {
      const std::string name = row->text("name");
      json avatar = core::avatar_record(name, *user_id);
      user = {{"id", *user_id},
              {"name", name},
              {"profile_photo_path", optional_value(row->optional_text("profile_photo_path"))},
              {"color", avatar["color"]},
              {"letter", avatar["letter"]}};
    }
  }
  return {{"id", id},
          {"card_id", card_id},
          {"type", change.type},
          {"field", change.field},
          {"old_value", optional_value(change.old_value)},
          {"new_value", optional_value(change.new_value)},
          {"field_label", change.field_label},
          {"description", change.description},
          {"user", user},
          {"created_at", now},
          {"params", params}};
}

}  // namespace tovu::work
