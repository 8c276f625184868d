/*
 * Shared steps behind writing and showing a field value. require_value_target checks that the
 * field belongs to the item and that the caller may edit it, and value_row finds or creates the
 * single row for an item and field. displayed_value reduces a row to the text that history
 * compares, and value_json builds the response for one value. record_value_change takes two
 * displayed_value results and, when they differ, bumps the item and appends a history entry.
 * add_content calls these inside one transaction.
 */
#include "work/field_values.hpp"

#include <algorithm>

#include "db/clock.hpp"
#include "http/http_error.hpp"
#include "work/card_history.hpp"
#include "work/environment_access.hpp"
#include "work/field_types.hpp"

namespace tovu::work {

using nlohmann::json;

ValueTarget require_value_target(db::Connection& db, int64_t user_id, CardScope card,
                                 int64_t field_id) {
  auto field = find_field(db, field_id);
  // The field must exist, and its environment must be one the item is placed in. Both failures
  // give the same 422 answer.
  const bool in_item =
      field && std::any_of(card.placements.begin(), card.placements.end(), [&](const auto& p) {
        return p.environment_id == field->environment_id;
      });
  if (!in_item)
    throw http::unprocessable("O campo não pertence a este item.",
                              {{"input_card_id", "O campo não pertence a este item."}});
  // For an item that is not private, edit rights on the item are not enough: the caller also needs
  // at least edit role in the field's own environment. Private items skip this step.
  if (!card.is_private) {
    auto role = effective_role(db, user_id, field->environment_id);
    if (!role || !auth::at_least(*role, auth::EnvironmentRole::edit))
      throw http::HttpError(403, "Você não pode editar este campo.");
  }
  return {std::move(card), std::move(*field)};
}

// Returns the existing row, or inserts one with content "null". Callers rely on this to keep a
// single row per item and field.
int64_t value_row(db::Connection& db, int64_t card_id, int64_t field_id) {
  if (auto row =
          db.query_one("SELECT id FROM content_inputs WHERE card_id = ? AND input_card_id = ?",
                       {card_id, field_id}))
    return row->integer("id");
  const std::string now = db::now_timestamp();
  return db.insert(
      "INSERT INTO content_inputs (card_id, input_card_id, content, created_at, updated_at) "
      "VALUES (?, ?, 'null', ?, ?)",
      {card_id, field_id, now, now});
}

std::optional<std::string> displayed_value(db::Connection& db, int64_t value_id) {
  auto row = db.query_one(
      "SELECT v.content, v.relation_card_id, o.content AS option_content FROM content_inputs v "
      "LEFT JOIN option_selects o ON o.id = v.option_select_id WHERE v.id = ?",
      {value_id});
  if (!row)
    return std::nullopt;
  // An option's text wins over a link, and a link wins over content. A link to item 42 shows as
  // "#42", and "" or "null" content counts as no value.
  if (auto option = row->optional_text("option_content"))
    return option;
  // An id, never the title: the history reaches people who may not see the linked item.
  if (auto linked = row->optional_integer("relation_card_id"))
    return "#" + std::to_string(*linked);
  const std::string content = row->text("content");
  if (is_empty_content(content))
    return std::nullopt;
  return content;
}

json value_json(db::Connection& db, const UploadStorage& uploads, int64_t viewer,
                int64_t value_id) {
  auto row = db.query_one(
      "SELECT v.id, v.card_id, v.input_card_id, v.content, v.option_select_id, "
      "v.relation_card_id, v.relation_environment_id, i.name, i.type, i.sort, o.content AS "
      "option_content, o.color AS option_color FROM content_inputs v JOIN input_cards i ON i.id = "
      "v.input_card_id LEFT JOIN option_selects o ON o.id = v.option_select_id WHERE v.id = ?",
      {value_id});
  if (!row)
    return nullptr;
  json option = nullptr;
  if (row->optional_text("option_content"))
    option = {{"content", row->text("option_content")}, {"color", row->text("option_color")}};
  json relation = nullptr;
  // The linked item's title and uuid are shown only when it is not deleted and the viewer can see
  // it. Otherwise relation_card_id is also sent as null, so the id is not exposed.
  if (auto linked = row->optional_integer("relation_card_id")) {
    std::vector<db::Value> params = {*linked};
    const std::string visible = visible_card_condition("c", viewer, params);
    if (auto card = db.query_one("SELECT c.title, c.uuid FROM cards c WHERE c.id = ? AND "
                                 "c.deleted_at IS NULL AND " +
                                     visible,
                                 params))
      relation = {{"title", card->text("title")}, {"uuid", card->text("uuid")}};
  }
  // Files come ordered by id, and the id of the first one is also sent as upload_files_id.
  json files = json::array();
  for (const auto& file : db.query(
           "SELECT id, content_input_id, input_card_id, storage_key, name, extension, size_bytes "
           "FROM content_input_files WHERE content_input_id = ? ORDER BY id",
           {value_id}))
    files.push_back(uploads.file_json(file));
  const auto optional_id = [&](const char* column) -> json {
    if (auto id = row->optional_integer(column))
      return *id;
    return nullptr;
  };
  return {
      {"id", row->integer("id")},
      {"card_id", row->integer("card_id")},
      {"input_card_id", row->integer("input_card_id")},
      {"name", row->text("name")},
      {"type", row->text("type")},
      {"input_sort", row->integer("sort")},
      {"content", row->text("content")},
      {"option_select_id", optional_id("option_select_id")},
      {"option_select", option},
      {"relation_card_id", relation.is_null() ? json(nullptr) : optional_id("relation_card_id")},
      {"relation_environment_id", optional_id("relation_environment_id")},
      {"relation_card", relation},
      {"upload_files_id", files.empty() ? json(nullptr) : files.front()["id"]},
      {"files", files}};
}

std::optional<json> record_value_change(db::Connection& db, int64_t user_id,
                                        const ValueTarget& target,
                                        const std::optional<std::string>& before,
                                        const std::optional<std::string>& after) {
  // Equal before and after values, including both empty, change nothing. Otherwise the item's
  // updated_at is bumped and the entry is keyed by field, so field 7 gives "input_7".
  if (before == after)
    return std::nullopt;
  db.execute("UPDATE cards SET updated_at = ? WHERE id = ?", {db::now_timestamp(), target.card.id});
  return append_history(db, target.card.id, user_id,
                        HistoryChange{"field_changed", "input_" + std::to_string(target.field.id),
                                      before, after, target.field.name, ""});
}

}  // namespace tovu::work
