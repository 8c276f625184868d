/*
 * Reads custom field definitions (input_cards rows) two ways: as a FieldDefinition struct that
 * handlers check requests against, and as the JSON that clients receive. fields_json builds the
 * JSON in two queries. The first loads the matching definitions in sort order and records each
 * one's index by id. The second loads their options and appends each option to its definition's
 * `option_selects` array through that index.
 */
#include "work/field_definition.hpp"

#include <map>

namespace tovu::work {

namespace {

using nlohmann::json;

// The trailing space lets a caller append its WHERE clause directly.
constexpr const char* kFieldColumns =
    "SELECT id, name, type, sort, hide, view_option, enterprise_id, environment_id, "
    "relation_environment_id FROM input_cards ";

json option_json(const db::Row& row) {
  return {{"id", row.integer("id")},
          {"content", row.text("content")},
          {"color", row.text("color")},
          {"input_card_id", row.integer("input_card_id")}};
}

json field_row_json(const db::Row& row) {
  // A relation column that is NULL reaches the client as JSON null rather than 0.
  json relation = nullptr;
  if (auto id = row.optional_integer("relation_environment_id"))
    relation = *id;
  // `option_selects` starts empty; fields_json fills it from the second query.
  return {{"id", row.integer("id")},
          {"name", row.text("name")},
          {"type", row.text("type")},
          {"sort", row.integer("sort")},
          {"hide", row.integer("hide")},
          {"view_option", row.text("view_option")},
          {"enterprise_id", row.integer("enterprise_id")},
          {"environment_id", row.integer("environment_id")},
          {"relation_environment_id", relation},
          {"option_selects", json::array()}};
}

// Definitions with their options, in two queries.
json fields_json(db::Connection& db, const std::string& where, const std::vector<db::Value>& params,
                 const std::string& option_where) {
  json list = json::array();
  // Maps a definition id to its index in `list`, so each option row finds its parent without a
  // search.
  std::map<int64_t, size_t> position;
  for (const auto& row :
       db.query(std::string(kFieldColumns) + where + " ORDER BY sort, id", params)) {
    position[row.integer("id")] = list.size();
    list.push_back(field_row_json(row));
  }
  // With no definitions there is nothing to attach options to, so the second query is skipped.
  if (list.empty())
    return list;
  // Both queries take the same `params`, so `option_where` must use the same placeholders in the
  // same order as `where`, and must select only options of definitions the first query returned.
  // Otherwise `position.at` throws. Ordering by o.id keeps options in insertion order.
  for (const auto& row : db.query("SELECT o.id, o.content, o.color, o.input_card_id FROM "
                                  "option_selects o " +
                                      option_where + " ORDER BY o.id",
                                  params))
    list[position.at(row.integer("input_card_id"))]["option_selects"].push_back(option_json(row));
  return list;
}

}  // namespace

// Returns nullopt for an unknown id; the table's enterprise_id column is read into company_id.
std::optional<FieldDefinition> find_field(db::Connection& db, int64_t field_id) {
  auto row = db.query_one(
      "SELECT id, environment_id, enterprise_id, name, type, relation_environment_id FROM "
      "input_cards WHERE id = ?",
      {field_id});
  if (!row)
    return std::nullopt;
  return FieldDefinition{row->integer("id"),
                         row->integer("environment_id"),
                         row->integer("enterprise_id"),
                         row->text("name"),
                         row->text("type"),
                         row->optional_integer("relation_environment_id")};
}

json field_json(db::Connection& db, int64_t field_id) {
  // The list has at most one entry here; an unknown id yields JSON null.
  auto list = fields_json(db, "WHERE id = ?", {field_id}, "WHERE o.input_card_id = ?");
  return list.empty() ? json(nullptr) : list.front();
}

json environment_fields_json(db::Connection& db, int64_t environment_id) {
  // The join narrows options to fields of this environment, matching the first query's filter on
  // the same single parameter.
  return fields_json(db, "WHERE environment_id = ?", {environment_id},
                     "JOIN input_cards i ON i.id = o.input_card_id WHERE i.environment_id = ?");
}

}  // namespace tovu::work
