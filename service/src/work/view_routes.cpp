/*
 * Registers three HTTP routes that list, enable and disable the views of an environment, kept as
 * environment_views rows unique per (environment_id, all_view_id). Each handler authenticates the
 * caller first, then checks the environment role inside the same transaction as its reads and
 * writes: view access to list, complete access to change. Enabling is idempotent through the
 * table's unique pair, and disabling refuses the kanban.
 */
#include "work/view_routes.hpp"

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "work/environment_access.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

// Valid all_view_id values run from kKanban to kLastView, the same 1 to 4 range as the table's
// CHECK, so enable_view refuses others before any database work.
constexpr int64_t kKanban = 1;
constexpr int64_t kLastView = 4;

json view_entry(const db::Row& row) {
  return {{"id", row.integer("id")},
          {"all_view_id", row.integer("all_view_id")},
          {"environment_id", row.integer("environment_id")}};
}

// A shared prefix: list_views adds an ORDER BY, and enable_view adds a condition on all_view_id.
constexpr const char* kViews =
    "SELECT id, all_view_id, environment_id FROM environment_views WHERE environment_id = ?";

Response list_views(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // A missing or unparsable id answers 404 before the database is touched.
  const auto id = http::parse_id(request.param("environment_id"));
  if (!id)
    throw HttpError(404, "Ambiente não encontrado.");
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, *id, EnvironmentRole::view);
  json views = json::array();
  for (const auto& row : db.query(std::string(kViews) + " ORDER BY all_view_id", {*id}))
    views.push_back(view_entry(row));
  return Response::json({{"viewPipelines", views}});
}

// Enabling a view already enabled answers the entry it has.
Response enable_view(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t environment_id = fields.integer("environment_id", "Informe o ambiente.");
  const int64_t view = fields.integer("all_view_id", "Informe a visualização.");
  // The range is checked only when the field parsed, so a missing or malformed value carries only
  // its own message.
  if (!fields.has_error("all_view_id") && (view < kKanban || view > kLastView))
    fields.reject("all_view_id", "Visualização desconhecida.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  // ON CONFLICT DO NOTHING turns a repeat into a no-op, and the select after it finds the row
  // either way. For example, enabling view 2 twice answers the same id both times.
  db.execute(
      "INSERT INTO environment_views (environment_id, all_view_id, created_by, created_at) VALUES "
      "(?, ?, ?, ?) ON CONFLICT (environment_id, all_view_id) DO NOTHING",
      {environment_id, view, caller.user.id, db::now_timestamp()});
  const auto entry =
      db.query_one(std::string(kViews) + " AND all_view_id = ?", {environment_id, view});
  tx.commit();
  return Response::json({{"viewPipeline", view_entry(*entry)}});
}

Response disable_view(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const auto id = http::parse_id(request.param("id"));
  auto& db = context.db();
  auto tx = db.transaction();
  // An unparsable id skips the query and gets the same 404 as an unknown one.
  const auto entry =
      id ? db.query_one(
               "SELECT id, all_view_id, environment_id FROM environment_views WHERE id = ?", {*id})
         : std::nullopt;
  if (!entry)
    throw HttpError(404, "Visualização não encontrada.");
  // The role is checked on the entry's own environment, so the row must be read before the caller
  // can be authorized.
  require_environment(db, caller.user.id, entry->integer("environment_id"),
                      EnvironmentRole::complete_access);
  // The kanban row is refused even to callers with complete access, so every environment keeps at
  // least that view.
  if (entry->integer("all_view_id") == kKanban)
    throw http::unprocessable("O kanban não pode ser desativado.",
                              {{"all_view_id", "O kanban não pode ser desativado."}});
  db.execute("DELETE FROM environment_views WHERE id = ?", {*id});
  tx.commit();
  return Response::json({{"message", "Visualização desativada."}});
}

}  // namespace

void register_view_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/view-pipeline-user/{environment_id}/environment", bind(list_views));
  router.post("/api/view-pipeline-user", bind(enable_view));
  router.del("/api/view-pipeline-user/{id}", bind(disable_view));
}

}  // namespace tovu::work
