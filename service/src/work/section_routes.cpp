/*
 * Manages an environment's sections, stored as pipelines rows: listing, the first section, create,
 * edit, hide, reorder, per-section grid column order, and trashing. Reads need view and use a read
 * transaction. Every write needs complete_access, runs in a transaction, commits, and then calls
 * publish_pipeline_updated for the whole environment. require_section resolves a live section to
 * its environment's scope. Sort values stay dense, 0..n-1, through move_section, and new sections
 * are appended at MAX(sort)+1. Only the order request changes a position; the other edits leave
 * sort untouched.
 */
#include "work/section_routes.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/environment_access.hpp"
#include "work/structure_fields.hpp"
#include "work/work_events.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr const char* kSectionNotFound = "Seção não encontrada.";
constexpr const char* kEnvironmentNotFound = "Ambiente não encontrado.";
// Upper bound on the number of entries in a section's column_order list.
constexpr size_t kMaxColumnOrder = 200;
// Rule applied to each column key through text_rule_fault in read_column_order.
constexpr http::TextRule kColumnKeyRule{100, false};

constexpr const char* kSectionColumns =
    "id, name, sort, color, photo, hide, only_responsable_card, column_order, environment_id, "
    "enterprise_id, created_at, updated_at";

// Parsing with exceptions disabled turns invalid stored text into a discarded value. That value,
// or any other non-array, is returned as an empty array.
json column_order_of(const std::string& stored) {
  json order = json::parse(stored, nullptr, false);
  return order.is_array() ? order : json::array();
}

// Maps one row selected with kSectionColumns into the JSON shape every section route returns.
json section_record(const db::Row& row) {
  return {{"id", row.integer("id")},
          {"name", row.text("name")},
          {"sort", row.integer("sort")},
          {"color", row.text("color")},
          {"photo", row.text("photo")},
          {"hide", row.integer("hide")},
          {"only_responsable_card", row.integer("only_responsable_card")},
          {"column_order", column_order_of(row.text("column_order"))},
          {"environment_id", row.integer("environment_id")},
          {"enterprise_id", row.integer("enterprise_id")},
          {"created_at", row.text("created_at")},
          {"updated_at", row.text("updated_at")}};
}

// The environment's live sections in board order.
std::vector<db::Row> live_sections(db::Connection& db, int64_t environment_id) {
  // Sorts by sort and then by id, so sections with equal sort values keep a fixed order.
  return db.query(std::string("SELECT ") + kSectionColumns +
                      " FROM pipelines WHERE environment_id = ? AND deleted_at IS NULL ORDER BY "
                      "sort, id",
                  {environment_id});
}

json section_list(db::Connection& db, int64_t environment_id) {
  json list = json::array();
  for (const auto& row : live_sections(db, environment_id))
    list.push_back(section_record(row));
  return list;
}

// Has no deleted_at filter and dereferences the row. Callers use it only for ids they inserted or
// resolved earlier in the same transaction.
json section_by_id(db::Connection& db, int64_t section_id) {
  auto row = db.query_one(std::string("SELECT ") + kSectionColumns + " FROM pipelines WHERE id = ?",
                          {section_id});
  return section_record(*row);
}

// A live section of an environment the caller holds `needed` in. Trashed or missing sections and
// those of environments the caller cannot reach answer 404, as the environment would.
struct SectionScope {
  int64_t id = 0;
  EnvironmentScope environment;
};

SectionScope require_section(db::Connection& db, int64_t user_id, int64_t section_id,
                             EnvironmentRole needed) {
  auto row = db.query_one(
      "SELECT environment_id FROM pipelines WHERE id = ? AND deleted_at IS NULL", {section_id});
  if (!row)
    throw HttpError(404, kSectionNotFound);
  // The section's environment is checked with the caller's `needed` role, so an unreachable
  // environment answers as require_environment decides.
  return {section_id, require_environment(db, user_id, row->integer("environment_id"), needed)};
}

// Trashing a section trashes the items it holds, and is refused (422) while it holds leads that a
// public form sends there. Items and forms do not exist yet: this is where they join.
void trash_section_contents(db::Connection& db, int64_t section_id, const std::string& now) {
  (void)db;
  (void)section_id;
  (void)now;
}

// Moves one section to `index` among all the environment's live sections, hidden ones
// included, and renumbers them 0..n-1. Inside the caller's transaction.
void move_section(db::Connection& db, int64_t environment_id, int64_t section_id, int64_t index,
                  const std::string& now) {
  // Example: sorts A=0, B=1, C=2, moving C to index 0. C is erased, leaving [A,B], then inserted
  // at clamp(0), giving [C,A,B]. C is written as 0, A as 1 and B as 2. An index of 99 clamps to
  // the end, and a negative index clamps to the front.
  std::vector<std::pair<int64_t, int64_t>> order;  // id, stored sort
  for (const auto& row : live_sections(db, environment_id))
    order.emplace_back(row.integer("id"), row.integer("sort"));
  auto moved = std::find_if(order.begin(), order.end(),
                            [&](const auto& entry) { return entry.first == section_id; });
  // Answers 404 when the section is not among the environment's live sections.
  if (moved == order.end())
    throw HttpError(404, kSectionNotFound);
  const auto entry = *moved;
  order.erase(moved);
  const auto last = static_cast<int64_t>(order.size());
  order.insert(order.begin() + std::clamp<int64_t>(index, 0, last), entry);
  for (size_t position = 0; position < order.size(); ++position) {
    const auto [id, sort] = order[position];
    // Rows already at their position are skipped. The moved row is always written, so its
    // updated_at changes even when its position does not.
    if (sort != static_cast<int64_t>(position) || id == section_id)
      db.execute("UPDATE pipelines SET sort = ?, updated_at = ? WHERE id = ?",
                 {static_cast<int64_t>(position), now, id});
  }
}

Response list_sections(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = path_id(request, "environment_id", kEnvironmentNotFound);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::view);
  return Response::json({{"pipelines", section_list(db, environment_id)}});
}

// Where new items land: the first section shown on the board, else the first at all.
Response first_section(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = path_id(request, "environment_id", kEnvironmentNotFound);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::view);
  // Sorting by hide first puts shown sections (hide 0) ahead of hidden ones.
  auto row = db.query_one(std::string("SELECT ") + kSectionColumns +
                              " FROM pipelines WHERE environment_id = ? AND deleted_at IS NULL "
                              "ORDER BY hide, sort, id LIMIT 1",
                          {environment_id});
  // column is null when the environment has no live section.
  return Response::json({{"column", row ? section_record(*row) : json(nullptr)}});
}

Response create_section(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t environment_id = fields.integer("environment_id", "Informe o ambiente.");
  fields.check();
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  // Fields are validated only after the access check, so a caller without access gets that error
  // rather than validation errors.
  const std::string name = read_name(fields, "name", "Digite o nome da coluna!");
  const std::string color = read_color(fields, "color");
  const std::string photo = read_photo(fields, "photo");
  const int64_t hide = read_flag(fields, "hide").value_or(0);
  const int64_t only_responsible = read_flag(fields, "only_responsable_card").value_or(0);
  check_parent(fields, scope.id, scope.company_id);
  fields.check();

  // New sections go last.
  const auto next = db.query_one(
      "SELECT COALESCE(MAX(sort) + 1, 0) AS next FROM pipelines WHERE environment_id = ? AND "
      "deleted_at IS NULL",
      {scope.id});
  // COALESCE gives 0 for an environment's first section. Otherwise the new section goes last: with
  // sorts 0, 1 and 2, it gets 3.
  const int64_t id = db.insert(
      "INSERT INTO pipelines (environment_id, enterprise_id, name, sort, color, photo, hide, "
      "only_responsable_card, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {scope.id, scope.company_id, name, next->integer("next"), color, photo, hide,
       only_responsible, now, now});
  json record = section_by_id(db, id);
  tx.commit();
  publish_pipeline_updated(context, scope.company_id, scope.id,
                           realtime::requester_socket_id(request));
  return Response::json(201, {{"pipeline", record}});
}

// Name, colour and icon (and the two switches when sent). The position is only ever changed by
// the order request, so a stale `sort` sent here cannot undo a move.
Response update_section(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t section_id = path_id(request, "id", kSectionNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto section =
      require_section(db, caller.user.id, section_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  // Only fields present in the body are collected. Column names are fixed literals and the values
  // are bound as parameters.
  std::vector<std::pair<const char*, db::Value>> changes;
  if (present(fields, "name"))
    changes.emplace_back("name", read_name(fields, "name", "Digite o nome da coluna!"));
  if (present(fields, "color"))
    changes.emplace_back("color", read_color(fields, "color"));
  if (present(fields, "photo"))
    changes.emplace_back("photo", read_photo(fields, "photo"));
  // A flag is changed only when read_flag returns a value for it.
  for (const char* flag : {"hide", "only_responsable_card"}) {
    if (auto value = read_flag(fields, flag))
      changes.emplace_back(flag, *value);
  }
  check_parent(fields, section.environment.id, section.environment.company_id);
  fields.check();

  // With no changes there is no update and no event, but the current record is still returned.
  if (!changes.empty()) {
    std::string sql = "UPDATE pipelines SET ";
    std::vector<db::Value> params;
    for (auto& [column, value] : changes) {
      // Each column ends with ", " so the updated_at clause closes the list. Example: name and
      // hide give "UPDATE pipelines SET name = ?, hide = ?, updated_at = ? WHERE id = ?".
      sql += std::string(column) + " = ?, ";
      params.push_back(std::move(value));
    }
    sql += "updated_at = ? WHERE id = ?";
    params.emplace_back(db::now_timestamp());
    params.emplace_back(section_id);
    db.execute(sql, params);
  }
  json record = section_by_id(db, section_id);
  tx.commit();
  if (!changes.empty())
    publish_pipeline_updated(context, section.environment.company_id, section.environment.id,
                             realtime::requester_socket_id(request));
  return Response::json({{"pipeline", record}, {"message", "Pipeline updated successfully!"}});
}

Response hide_section(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t section_id = path_id(request, "id", kSectionNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto section =
      require_section(db, caller.user.id, section_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  const auto hide = read_flag(fields, "hide");
  // Unlike update_section, hide is required here. The message is added only when read_flag has not
  // already rejected the field.
  if (!hide && !fields.has_error("hide"))
    fields.reject("hide", "Informe hide 0 ou 1.");
  fields.check();
  db.execute("UPDATE pipelines SET hide = ?, updated_at = ? WHERE id = ?",
             {*hide, db::now_timestamp(), section_id});
  json record = section_by_id(db, section_id);
  tx.commit();
  publish_pipeline_updated(context, section.environment.company_id, section.environment.id,
                           realtime::requester_socket_id(request));
  return Response::json({{"pipeline", record}});
}

Response order_section(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t section_id = path_id(request, "id", kSectionNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto section =
      require_section(db, caller.user.id, section_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  // sort is read as the target index among live sections, not as a stored sort value. move_section
  // clamps it.
  const int64_t index = fields.integer("sort", "Informe a nova posição.");
  check_parent(fields, section.environment.id, section.environment.company_id);
  fields.check();
  const std::string now = db::now_timestamp();
  move_section(db, section.environment.id, section_id, index, now);
  // The whole list is returned because a move can renumber many sections.
  json list = section_list(db, section.environment.id);
  tx.commit();
  publish_pipeline_updated(context, section.environment.company_id, section.environment.id,
                           realtime::requester_socket_id(request));
  return Response::json({{"pipelines", list}, {"message", "Coluna reordenada!"}});
}

// A bounded list of non-empty column keys; an empty list when rejected.
json read_column_order(BodyFields& fields) {
  // An absent field becomes JSON null, which fails the array test, so column_order is required.
  const json sent = present(fields, "column_order") ? fields.raw()["column_order"] : json();
  const auto refuse = [&fields](std::string error) {
    fields.reject("column_order", std::move(error));
    return json::array();
  };
  if (!sent.is_array() || sent.size() > kMaxColumnOrder)
    return refuse("Envie uma lista de até " + std::to_string(kMaxColumnOrder) + " colunas.");
  for (const auto& key : sent) {
    // Each key must be a non-empty string and then pass kColumnKeyRule. The first bad key ends the
    // check with an empty list.
    if (!key.is_string() || key.get_ref<const std::string&>().empty())
      return refuse("Cada coluna é um texto não vazio.");
    if (auto fault = http::text_rule_fault(key.get_ref<const std::string&>(), kColumnKeyRule,
                                           "column_order"))
      return refuse(*fault);
  }
  // The list is returned as sent, including its order and any duplicates.
  return sent;
}

// The list view's grid column order for this section.
Response update_column_order(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t section_id = path_id(request, "id", kSectionNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto section =
      require_section(db, caller.user.id, section_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  const json order = read_column_order(fields);
  fields.check();
  // Stored as serialized JSON text, which column_order_of parses back when records are built.
  db.execute("UPDATE pipelines SET column_order = ?, updated_at = ? WHERE id = ?",
             {order.dump(), db::now_timestamp(), section_id});
  json record = section_by_id(db, section_id);
  tx.commit();
  publish_pipeline_updated(context, section.environment.company_id, section.environment.id,
                           realtime::requester_socket_id(request));
  return Response::json({{"pipeline", record}});
}

Response delete_section(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t section_id = path_id(request, "id", kSectionNotFound);
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  const auto section =
      require_section(db, caller.user.id, section_id, EnvironmentRole::complete_access);
  trash_section_contents(db, section_id, now);
  // Trashing only sets deleted_at. The other sections keep their sort values, leaving a gap until
  // the next move renumbers them.
  db.execute("UPDATE pipelines SET deleted_at = ?, updated_at = ? WHERE id = ?",
             {now, now, section_id});
  tx.commit();
  publish_pipeline_updated(context, section.environment.company_id, section.environment.id,
                           realtime::requester_socket_id(request));
  return Response::json({{"message", "Pipeline deleted successfully!"}});
}

}  // namespace

void register_section_routes(http::Router& router, AppContext& context) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  // Both list paths serve the same handler.
  router.get("/api/pipeline/{environment_id}", bind(list_sections));
  router.get("/api/pipeline/get-all/{environment_id}", bind(list_sections));
  router.get("/api/pipeline/first/{environment_id}", bind(first_section));
  router.post("/api/pipeline", bind(create_section));
  router.put("/api/pipeline/{id}", bind(update_section));
  router.put("/api/pipeline/hide/{id}", bind(hide_section));
  router.post("/api/pipeline/order/{id}", bind(order_section));
  router.put("/api/pipeline/{id}/column-order", bind(update_column_order));
  router.del("/api/pipeline/{id}", bind(delete_section));
}

}  // namespace tovu::work
