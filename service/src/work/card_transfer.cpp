/*
 * Moves an item's custom-field values and labels from one environment to another, and lists an
 * item's subtree. transfer_card_data runs transfer_values and then transfer_labels. Each of them
 * reads the item's rows that belong to the source environment and, for each row, looks up a match
 * in the destination through kSameName. A match repoints the row in place. A miss leaves a value
 * row untouched or deletes a label row, and not_carried appends a history entry that goes into the
 * returned list. All writes use the caller's connection, so they share its transaction;
 * card_subtree is a separate recursive query bounded by kMaxDepth.
 */
#include "work/card_transfer.hpp"

#include <optional>
#include <string>

#include "db/clock.hpp"
#include "work/card_history.hpp"

namespace tovu::work {

namespace {

using nlohmann::json;

// Prefix of each not-carried history description; the field or label name follows it.
constexpr const char* kNotCarried = "Não transferido para o novo ambiente";
// Depth bound in card_subtree: rows more than 64 levels below the root are not reached, and the
// limit also ends the recursion if parent links ever form a loop.
constexpr int64_t kMaxDepth = 64;

// Names compare trimmed and without case (ASCII), as people retype them.
constexpr const char* kSameName = "LOWER(TRIM(name)) = LOWER(TRIM(?))";

// First destination field with this name and type; among duplicates the lowest sort and then the
// lowest id wins, so the same field is picked every time.
std::optional<int64_t> matching_field(db::Connection& db, int64_t environment_id,
                                      const std::string& name, const std::string& type) {
  auto row = db.query_one(std::string("SELECT id FROM input_cards WHERE environment_id = ? AND "
                                      "type = ? AND ") +
                              kSameName + " ORDER BY sort, id LIMIT 1",
                          {environment_id, type, name});
  if (!row)
    return std::nullopt;
  return row->integer("id");
}

// Option of the destination field whose text equals the old option's text under the same
// trim-and-lowercase rule; the lowest id wins among duplicates.
std::optional<int64_t> matching_option(db::Connection& db, int64_t field_id,
                                       const std::string& content) {
  auto row = db.query_one(
      "SELECT id FROM option_selects WHERE input_card_id = ? AND "
      "LOWER(TRIM(content)) = LOWER(TRIM(?)) ORDER BY id LIMIT 1",
      {field_id, content});
  if (!row)
    return std::nullopt;
  return row->integer("id");
}

// Appends a "remove" history entry whose old value is what the user saw and answers it, so the
// caller can collect it.
json not_carried(db::Connection& db, int64_t card_id, int64_t acting_user, const char* field,
                 const std::string& label, const std::string& value) {
  return append_history(db, card_id, acting_user,
                        {.type = "remove",
                         .field = field,
                         .old_value = value,
                         .new_value = std::nullopt,
                         .field_label = label,
                         .description = std::string(kNotCarried) + ": " + label});
}

// Only values whose field belongs to the source environment are read; values of fields from other
// environments keep pointing where they are.
void transfer_values(db::Connection& db, int64_t card_id, int64_t acting_user,
                     int64_t from_environment, int64_t to_environment, std::vector<json>& entries) {
  const auto values = db.query(
      "SELECT v.id, v.content, v.option_select_id, f.name, f.type, o.content AS option_text "
      "FROM content_inputs v JOIN input_cards f ON f.id = v.input_card_id "
      "LEFT JOIN option_selects o ON o.id = v.option_select_id "
      "WHERE v.card_id = ? AND f.environment_id = ? ORDER BY f.sort, f.id",
      {card_id, from_environment});
  for (const auto& value : values) {
    const std::string name = value.text("name");
    // For a choice the history shows the option's text rather than its id; for other fields it
    // shows the raw content.
    const std::string shown =
        value.is_null("option_text") ? value.text("content") : value.text("option_text");
    const auto field = matching_field(db, to_environment, name, value.text("type"));
    // If the item already holds a value for the matching destination field, moving this one would
    // give that field two values, so the value counts as not carried.
    const bool taken = field && db.query_one(
                                    "SELECT id FROM content_inputs WHERE card_id = ? AND "
                                    "input_card_id = ?",
                                    {card_id, *field});
    std::optional<int64_t> option;
    if (field && !value.is_null("option_select_id"))
      option = matching_option(db, *field, value.text("option_text"));
    // A choice also needs an option with the same text in the destination field; a value without
    // an option id needs only the field. Example: a "Status" select holding "Done" moves only if
    // the destination "status" select has a "done" option.
    if (!field || taken || (!value.is_null("option_select_id") && !option)) {
      entries.push_back(not_carried(db, card_id, acting_user, "custom_input", name, shown));
      continue;
    }
    const std::string now = db::now_timestamp();
    db.execute(
        "UPDATE content_inputs SET input_card_id = ?, option_select_id = ?, updated_at = ? "
        "WHERE id = ?",
        {*field, option ? db::Value(*option) : db::Value(nullptr), now, value.integer("id")});
    // Attached files follow their value to the new field, so files and value keep pointing at the
    // same field.
    db.execute("UPDATE content_input_files SET input_card_id = ? WHERE content_input_id = ?",
               {*field, value.integer("id")});
  }
}

// Unlike values, labels without a match are deleted from the item rather than left linked to the
// old environment's label.
void transfer_labels(db::Connection& db, int64_t card_id, int64_t acting_user,
                     int64_t from_environment, int64_t to_environment, std::vector<json>& entries) {
  const auto labels = db.query(
      "SELECT a.id, l.name FROM card_labels a JOIN environment_labels l ON l.id = a.label_card_id "
      "WHERE a.card_id = ? AND l.environment_id = ? ORDER BY a.id",
      {card_id, from_environment});
  for (const auto& label : labels) {
    const std::string name = label.text("name");
    auto match = db.query_one(std::string("SELECT id FROM environment_labels WHERE "
                                          "environment_id = ? AND ") +
                                  kSameName + " ORDER BY sort, id LIMIT 1",
                              {to_environment, name});
    // When the matching label is already on the item, the old link is deleted with no history
    // entry, because the item still shows a label of that name; only a missing match is reported.
    const bool already =
        match && db.query_one("SELECT id FROM card_labels WHERE card_id = ? AND label_card_id = ?",
                              {card_id, match->integer("id")});
    if (match && !already)
      db.execute("UPDATE card_labels SET label_card_id = ? WHERE id = ?",
                 {match->integer("id"), label.integer("id")});
    else
      db.execute("DELETE FROM card_labels WHERE id = ?", {label.integer("id")});
    if (!match)
      entries.push_back(not_carried(db, card_id, acting_user, "label", name, name));
  }
}

}  // namespace

std::vector<json> transfer_card_data(db::Connection& db, int64_t card_id, int64_t acting_user,
                                     int64_t from_environment, int64_t to_environment) {
  std::vector<json> entries;
  // Same environment: nothing moves and no entries are written.
  if (from_environment == to_environment)
    return entries;
  // Values run before labels, so in the answer value misses come before label misses.
  transfer_values(db, card_id, acting_user, from_environment, to_environment, entries);
  transfer_labels(db, card_id, acting_user, from_environment, to_environment, entries);
  return entries;
}

// Rows come in breadth order: depth 0 is the item itself, then its children, then its
// grandchildren, with ids ascending within each level. Trashed descendants and everything under
// them are left out; the root is included even if it is trashed.
std::vector<int64_t> card_subtree(db::Connection& db, int64_t card_id) {
  std::vector<int64_t> ids;
  for (const auto& row : db.query(
           "WITH RECURSIVE tree(id, depth) AS (SELECT id, 0 FROM cards WHERE id = ?"
           " UNION ALL SELECT c.id, t.depth + 1 FROM cards c JOIN tree t ON c.parent_card_id = "
           "t.id WHERE c.deleted_at IS NULL AND t.depth < ?) SELECT id FROM tree ORDER BY depth, "
           "id",
           {card_id, kMaxDepth}))
    ids.push_back(row.integer("id"));
  return ids;
}

}  // namespace tovu::work
