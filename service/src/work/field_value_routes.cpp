/*
 * HTTP handlers for custom field values on items, and for listing the items a relation field can
 * link. Each handler authenticates the caller, opens a read or write transaction, and checks the
 * caller's role on the item or environment before touching rows. A write validates the body
 * against the field's type through read_value, then updates the single row for that item and
 * field. It records history only when the displayed value changed, and publishes realtime events
 * after commit. The two candidate listings share paging, search and visibility filtering through
 * candidates().
 */
#include "work/field_value_routes.hpp"

#include <set>

#include "auth/session.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_events.hpp"
#include "work/environment_access.hpp"
#include "work/field_types.hpp"
#include "work/field_values.hpp"
#include "work/structure_fields.hpp"
#include "work/work_dates.hpp"

#include "db/clock.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr const char* kCardNotFound = "Card não encontrado.";
constexpr const char* kValueNotFound = "Valor não encontrado.";
constexpr const char* kEnvironmentNotFound = "Ambiente não encontrado.";
constexpr http::TextRule kContentRule{10'000, true};
constexpr int kCandidatesPerPage = 20;

// The environments of an item whose fields the caller reads: those where they hold a role, or
// all of them for the people of a private item.
std::vector<int64_t> readable_environments(db::Connection& db, int64_t user_id,
                                           const CardScope& card) {
  // A private item contributes every placement. Otherwise only environments where effective_role
  // gives the caller some role count, so the fields of other environments stay hidden.
  std::vector<int64_t> environments;
  for (const auto& placement : card.placements)
    if (card.is_private || effective_role(db, user_id, placement.environment_id))
      environments.push_back(placement.environment_id);
  return environments;
}

Response values_of_card(AppContext& context, Request& request, const UploadStorage& uploads) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "card_id", kCardNotFound);
  auto& db = context.db();
  auto read = db.read_transaction();
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::view);
  json content = json::array();
  json files = json::array();
  // Values are grouped by environment in placement order, and within each environment by field
  // sort, then id. Each value's files are also copied into one flat "files" list for the whole
  // item.
  for (int64_t environment_id : readable_environments(db, caller.user.id, card)) {
    for (const auto& row :
         db.query("SELECT v.id FROM content_inputs v JOIN input_cards i ON i.id = v.input_card_id "
                  "WHERE v.card_id = ? AND i.environment_id = ? ORDER BY i.sort, i.id",
                  {card.id, environment_id})) {
      json value = value_json(db, uploads, caller.user.id, row.integer("id"));
      for (const auto& file : value["files"])
        files.push_back(file);
      content.push_back(std::move(value));
    }
  }
  return Response::json({{"content", content}, {"files", files}});
}

// The sent value, checked against the field's type, as stored.
struct ValueSent {
  // Starts as the text "null", which is what select and relation values, and any empty value, keep
  // in content.
  std::string content = "null";
  std::optional<int64_t> option_select_id;
  std::optional<int64_t> relation_card_id;
  std::optional<int64_t> relation_environment_id;
};

// Absent, JSON null, "" and "null" all mean no id, and so does a zero or negative integer. Sending
// any of these clears a select or relation.
std::optional<int64_t> positive_id(BodyFields& fields, const char* name) {
  if (!present(fields, name) || fields.raw()[name].is_null())
    return std::nullopt;
  const auto& raw = fields.raw()[name];
  if (raw.is_string() && (raw == "" || raw == "null"))
    return std::nullopt;
  auto id = fields.optional_integer(name);
  if (id && *id <= 0)
    return std::nullopt;
  return id;
}

ValueSent read_value(db::Connection& db, BodyFields& fields, int64_t user_id,
                     const FieldDefinition& field) {
  ValueSent value;
  std::string text = fields.optional_text("content", kContentRule).value_or("null");
  // The text "undefined" is taken as no value, the same as "null" or "".
  if (text == "undefined")
    text = "null";
  const bool empty = is_empty_content(text);
  const std::string& type = field.type;
  // Rejections are recorded on fields, which add_content checks right after this call. Content is
  // kept as sent, so "3,5" keeps its comma.
  if (type == "number" || type == "currency") {
    if (!empty && !is_decimal_number(text))
      fields.reject("content", "Informe um número.");
    value.content = empty ? "null" : text;
  } else if (type == "date" || type == "datetime-local") {
    if (!empty) {
      // field_date or field_datetime gives the stored form, or nothing when the text does not
      // parse. An empty date leaves content as "null".
      auto stored = type == "date" ? field_date(text) : field_datetime(text);
      if (!stored)
        fields.reject("content", "Data inválida.");
      else
        value.content = *stored;
    }
  } else if (type == "select") {
    value.option_select_id = positive_id(fields, "option_select_id");
    // The option must belong to this very field, so an option id from another select field is
    // rejected.
    if (value.option_select_id &&
        !db.query_one("SELECT 1 FROM option_selects WHERE id = ? AND input_card_id = ?",
                      {*value.option_select_id, field.id}))
      fields.reject("option_select_id", "Opção inválida para este campo.");
  } else if (type == "relation") {
    value.relation_card_id = positive_id(fields, "relation_card_id");
    if (value.relation_card_id) {
      std::vector<db::Value> params = {*value.relation_card_id,
                                       field.relation_environment_id.value_or(0)};
      // The visibility condition goes last in the SQL, matching the place of its values after the
      // two already in params.
      const std::string visible = visible_card_condition("c", user_id, params);
      // A field with no relation environment rejects every linked item. Otherwise the item must
      // not be deleted, must be placed in that environment and must be visible to the caller.
      if (!field.relation_environment_id ||
          !db.query_one("SELECT 1 FROM cards c WHERE c.id = ? AND c.deleted_at IS NULL AND EXISTS "
                        "(SELECT 1 FROM card_pivots p WHERE p.card_id = c.id AND "
                        "p.environment_id = ?) AND " +
                            visible,
                        params))
        fields.reject("relation_card_id", "Item não encontrado para este campo.");
      // The stored environment is the field's relation environment, never a value taken from the
      // body.
      value.relation_environment_id = field.relation_environment_id;
    }
  } else if (type == "file") {
    fields.reject("content", "Arquivos são enviados pelo envio de arquivos.");
  } else {
    value.content = empty ? "null" : text;
  }
  return value;
}

Response add_content(AppContext& context, Request& request, const UploadStorage& uploads) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t card_id = fields.integer("card_id", "Informe o card.");
  const int64_t field_id = fields.integer("input_card_id", "Informe o campo.");
  // This first check makes sure both ids were sent before any database work starts.
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // The card is required with edit role first. Then require_value_target checks that the field
  // belongs to the card, and only after that is the body read against the field's type.
  const auto target = require_value_target(
      db, caller.user.id, require_card(db, caller.user.id, card_id, EnvironmentRole::edit),
      field_id);
  const ValueSent value = read_value(db, fields, caller.user.id, target.field);
  fields.check();
  // One value per item and field, whatever `content_id` says: a stale or foreign id never
  // chooses the row written.
  const int64_t value_id = value_row(db, target.card.id, target.field.id);
  // The displayed values before and after the write are compared in record_value_change. Resending
  // the same value rewrites the row but adds no history and publishes nothing.
  const auto before = displayed_value(db, value_id);
  const auto optional = [](const std::optional<int64_t>& id) {
    return id ? db::Value(*id) : db::Value(nullptr);
  };
  // All four columns are written each time. So a select value sent with option_select_id "" clears
  // that column to NULL and leaves content as "null".
  db.execute(
      "UPDATE content_inputs SET content = ?, option_select_id = ?, relation_card_id = ?, "
      "relation_environment_id = ?, updated_at = ? WHERE id = ?",
      {value.content, optional(value.option_select_id), optional(value.relation_card_id),
       optional(value.relation_environment_id), db::now_timestamp(), value_id});
  const auto entry =
      record_value_change(db, caller.user.id, target, before, displayed_value(db, value_id));
  json answer = value_json(db, uploads, caller.user.id, value_id);
  tx.commit();
  // Events go out only after commit, and only when a history entry was written; the requester's
  // socket id is passed with both.
  if (entry) {
    const std::string socket = realtime::requester_socket_id(request);
    publish_card_updated(context, target.card.id, socket);
    publish_history_appended(context, target.card.id, *entry, socket);
  }
  return Response::json({{"content_input", answer}});
}

Response delete_content(AppContext& context, Request& request, const UploadStorage& uploads) {
  const auto caller = auth::authenticate(context, request);
  const int64_t value_id = path_id(request, "id", kValueNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  // Only the value id is in the path, so its item and field are read first to run the same edit
  // checks as add_content. An unknown id gives a 404.
  auto row =
      db.query_one("SELECT card_id, input_card_id FROM content_inputs WHERE id = ?", {value_id});
  if (!row)
    throw HttpError(404, kValueNotFound);
  const auto target = require_value_target(
      db, caller.user.id,
      require_card(db, caller.user.id, row->integer("card_id"), EnvironmentRole::edit),
      row->integer("input_card_id"));
  const auto before = displayed_value(db, value_id);
  // Storage keys are collected before the file rows are deleted, since they cannot be read
  // afterwards. The stored files go to uploads.remove_after_commit rather than being removed here.
  std::vector<std::string> keys;
  for (const auto& file : db.query(
           "SELECT storage_key FROM content_input_files WHERE content_input_id = ?", {value_id}))
    keys.push_back(file.text("storage_key"));
  db.execute("DELETE FROM content_input_files WHERE content_input_id = ?", {value_id});
  db.execute("DELETE FROM content_inputs WHERE id = ?", {value_id});
  uploads.remove_after_commit(db, std::move(keys));
  // Passing no after value makes a history entry whenever the value had displayed text, and none
  // when it was already empty.
  const auto entry = record_value_change(db, caller.user.id, target, before, std::nullopt);
  tx.commit();
  if (entry) {
    const std::string socket = realtime::requester_socket_id(request);
    publish_card_updated(context, target.card.id, socket);
    publish_history_appended(context, target.card.id, *entry, socket);
  }
  return Response::json({{"message", "content_deleted_successfully"}});
}

// Escapes %, _ and backslash with a backslash, to match ESCAPE '\\' in candidates, and wraps the
// text for a contains match: "50%" becomes "%50\%%".
std::string like_pattern(const std::string& search) {
  std::string pattern = "%";
  for (char c : search) {
    if (c == '%' || c == '_' || c == '\\')
      pattern += '\\';
    pattern += c;
  }
  return pattern + '%';
}

// Missing, unparsable or below-1 pages become 1. The cap of 1,000,000 keeps both the int cast and
// the offset 20 × (page − 1) in range.
int page_of(const Request& request) {
  auto page = http::parse_id(request.query("page").value_or("1"));
  if (!page || *page < 1)
    return 1;
  return static_cast<int>(std::min<int64_t>(*page, 1'000'000));
}

std::string search_of(const Request& request) {
  std::string search = request.query("searchTerm").value_or("");
  if (search.size() > 255)
    search.resize(255);
  return search;
}

// The items of a section (or of the whole environment) the caller sees, by title.
json candidates(db::Connection& db, int64_t user_id, int64_t environment_id,
                std::optional<int64_t> pipeline_id, const std::string& search, int page) {
  // params grows in placeholder order: the environment, the optional section, the optional
  // pattern, whatever visible_card_condition adds, and then limit and offset.
  std::vector<db::Value> params = {environment_id};
  std::string sql =
      "SELECT c.id, c.title, c.uuid FROM cards c JOIN card_pivots p ON p.card_id = c.id AND "
      "p.environment_id = ? WHERE c.deleted_at IS NULL";
  if (pipeline_id) {
    sql += " AND p.pipeline_id = ?";
    params.emplace_back(*pipeline_id);
  }
  if (!search.empty()) {
    sql += " AND LOWER(c.title) LIKE LOWER(?) ESCAPE '\\'";
    params.emplace_back(like_pattern(search));
  }
  sql += " AND " + visible_card_condition("c", user_id, params);
  // Sorting by lower-cased title and then id keeps page boundaries stable among equal titles. Page
  // 3 skips 40 items and returns up to 20.
  sql += " ORDER BY LOWER(c.title), c.id LIMIT ? OFFSET ?";
  params.emplace_back(int64_t{kCandidatesPerPage});
  params.emplace_back(int64_t{kCandidatesPerPage} * (page - 1));
  json list = json::array();
  for (const auto& row : db.query(sql, params))
    list.push_back(
        {{"id", row.integer("id")}, {"title", row.text("title")}, {"uuid", row.text("uuid")}});
  return list;
}

Response relation_candidates(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  auto environment_id = http::parse_id(request.query("environment_id").value_or(""));
  if (!environment_id)
    throw http::unprocessable("Informe o ambiente.", {{"environment_id", "Informe o ambiente."}});
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, *environment_id, EnvironmentRole::view);
  return Response::json({{"data", candidates(db, caller.user.id, *environment_id, std::nullopt,
                                             search_of(request), page_of(request))}});
}

Response light_cards(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = path_id(request, "environment_id", kEnvironmentNotFound);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::view);
  const std::string search = search_of(request);
  const int page = page_of(request);
  json pipelines = json::array();
  // Each section that is not deleted gets its own page of candidates, with the same search and
  // page number for all sections.
  for (const auto& section : db.query("SELECT id, name FROM pipelines WHERE environment_id = ? "
                                      "AND deleted_at IS NULL ORDER BY sort, id",
                                      {environment_id}))
    pipelines.push_back({{"id", section.integer("id")},
                         {"name", section.text("name")},
                         {"cards_paginated",
                          {{"data", candidates(db, caller.user.id, environment_id,
                                               section.integer("id"), search, page)},
                           {"current_page", page},
                           {"per_page", kCandidatesPerPage}}}});
  return Response::json({{"environment", {{"id", environment_id}, {"pipelines", pipelines}}}});
}

}  // namespace

void register_field_value_routes(http::Router& router, AppContext& context,
                                 std::shared_ptr<const UploadStorage> uploads) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  // The shared_ptr is copied into each handler, so the upload storage lives as long as the routes
  // that use it.
  const auto with_uploads = [&context, uploads](auto handler) {
    return [&context, uploads, handler](Request& request) {
      return handler(context, request, *uploads);
    };
  };
  router.get("/api/inputs/find-by-card-id/{card_id}", with_uploads(values_of_card));
  router.put("/api/inputs/add-content", with_uploads(add_content));
  router.del("/api/inputs/delete-content/{id}", with_uploads(delete_content));
  router.get("/api/relation-input/cards", bind(relation_candidates));
  router.get("/api/pipeline/card-light/{environment_id}", bind(light_cards));
}

}  // namespace tovu::work
