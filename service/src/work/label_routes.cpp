/*
 * Serves an environment's labels: listing, creating, editing and deleting. Reads need view access
 * and run in a read transaction; writes need complete access, run in a write transaction and
 * publish a tags-updated event for the environment after the commit. Every answer builds label
 * rows from one column list and one record builder, so all responses share the same shape.
 */
#include "work/label_routes.hpp"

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

constexpr const char* kLabelNotFound = "Etiqueta não encontrada.";
constexpr const char* kEnvironmentNotFound = "Ambiente não encontrado.";
// Shared by the list and single-row reads, so every column label_record reads must be listed here.
constexpr const char* kLabelColumns = "id, name, color, environment_id, sort";

json label_record(const db::Row& row) {
  return {{"id", row.integer("id")},
          {"name", row.text("name")},
          {"color", row.text("color")},
          {"environment_id", row.integer("environment_id")},
          {"sort", row.integer("sort")}};
}

json label_list(db::Connection& db, int64_t environment_id) {
  // Ordered by sort, with id breaking ties between equal sort values.
  json list = json::array();
  for (const auto& row : db.query(std::string("SELECT ") + kLabelColumns +
                                      " FROM environment_labels WHERE environment_id = ? ORDER "
                                      "BY sort, id",
                                  {environment_id}))
    list.push_back(label_record(row));
  return list;
}

// Dereferenced unchecked: callers pass only an id they just inserted or checked in the same
// transaction.
json label_by_id(db::Connection& db, int64_t label_id) {
  return label_record(*db.query_one(
      std::string("SELECT ") + kLabelColumns + " FROM environment_labels WHERE id = ?",
      {label_id}));
}

// A label of an environment the caller holds `needed` in; otherwise 404, as its environment.
EnvironmentScope require_label(db::Connection& db, int64_t user_id, int64_t label_id,
                               EnvironmentRole needed) {
  auto row = db.query_one("SELECT environment_id FROM environment_labels WHERE id = ?", {label_id});
  if (!row)
    throw HttpError(404, kLabelNotFound);
  return require_environment(db, user_id, row->integer("environment_id"), needed);
}

// Items carry labels; deleting a label takes it off every item that carried it. Items do not
// exist yet: this is where they join.
void detach_label_from_items(db::Connection& db, int64_t label_id) {
  (void)db;
  (void)label_id;
}

Response list_labels(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = path_id(request, "environment_id", kEnvironmentNotFound);
  auto& db = context.db();
  // The access check and the list are read in the same read transaction.
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::view);
  return Response::json({{"tags", label_list(db, environment_id)}});
}

// The labels the filter bar offers. Until items carry labels, every label is offered.
Response labels_in_use(AppContext& context, Request& request) {
  return list_labels(context, request);
}

Response create_label(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  // Only the environment is read before the access check; the other fields are read after it, so a
  // caller without access gets the access error rather than field errors.
  const int64_t environment_id = fields.integer("environment_id", "Informe o ambiente.");
  fields.check();
  auto& db = context.db();
  // One timestamp fills both created_at and updated_at.
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  const std::string name = read_name(fields, "name", "Informe o nome da etiqueta.");
  const std::string color = read_color(fields, "color");
  // A label sent without sort gets 1.
  const int64_t sort = fields.optional_integer("sort").value_or(1);
  check_parent(fields, scope.id, scope.company_id);
  fields.check();
  const int64_t id = db.insert(
      "INSERT INTO environment_labels (environment_id, name, color, sort, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {scope.id, name, color, sort, now, now});
  json record = label_by_id(db, id);
  tx.commit();
  publish_tags_updated(context, scope.company_id, scope.id, realtime::requester_socket_id(request));
  return Response::json(201, {{"tag", record}, {"message", "tags_successfully_registered"}});
}

Response update_label(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t label_id = path_id(request, "id", kLabelNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope = require_label(db, caller.user.id, label_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  // Only keys present in the body become changes; column names come from fixed literals, never
  // from the body.
  std::vector<std::pair<const char*, db::Value>> changes;
  if (present(fields, "name"))
    changes.emplace_back("name", read_name(fields, "name", "Informe o nome da etiqueta."));
  if (present(fields, "color"))
    changes.emplace_back("color", read_color(fields, "color"));
  if (present(fields, "sort")) {
    // A present sort changes the row only when it reads as an integer.
    if (auto sort = fields.optional_integer("sort"))
      changes.emplace_back("sort", *sort);
  }
  check_parent(fields, scope.id, scope.company_id);
  fields.check();
  // A body with only color builds "UPDATE environment_labels SET color = ?, updated_at = ? WHERE
  // id = ?".
  if (!changes.empty()) {
    std::string sql = "UPDATE environment_labels SET ";
    std::vector<db::Value> params;
    for (auto& [column, value] : changes) {
      sql += std::string(column) + " = ?, ";
      params.push_back(std::move(value));
    }
    sql += "updated_at = ? WHERE id = ?";
    params.emplace_back(db::now_timestamp());
    params.emplace_back(label_id);
    db.execute(sql, params);
  }
  // The current record is returned even when nothing changed, but no event is published then.
  json record = label_by_id(db, label_id);
  tx.commit();
  if (!changes.empty())
    publish_tags_updated(context, scope.company_id, scope.id,
                         realtime::requester_socket_id(request));
  return Response::json({{"tag", record}});
}

Response delete_label(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t label_id = path_id(request, "id", kLabelNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope = require_label(db, caller.user.id, label_id, EnvironmentRole::complete_access);
  // Runs before the row is deleted, in the same transaction.
  detach_label_from_items(db, label_id);
  db.execute("DELETE FROM environment_labels WHERE id = ?", {label_id});
  tx.commit();
  publish_tags_updated(context, scope.company_id, scope.id, realtime::requester_socket_id(request));
  return Response::json({{"message", "tag_deleted_successfully"}});
}

}  // namespace

void register_label_routes(http::Router& router, AppContext& context) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/labels-card/{environment_id}", bind(list_labels));
  // Both list routes answer through the same handler.
  router.get("/api/environment/{environment_id}/tags", bind(labels_in_use));
  router.post("/api/label-card", bind(create_label));
  router.put("/api/label-card/{id}", bind(update_label));
  router.del("/api/label-card/{id}", bind(delete_label));
}

}  // namespace tovu::work
