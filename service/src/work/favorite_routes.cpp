/*
 * Handles the route that stars or unstars an environment for the calling user, keeping one row per
 * user and environment in environment_favorites. The handler authenticates, parses the path id,
 * reads the optional `favorite` flag, then checks view access and reads and writes the favourite
 * row inside one transaction.
 */
#include "work/favorite_routes.hpp"

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "work/environment_access.hpp"

namespace tovu::work {

using http::Request;
using http::Response;

namespace {

// With `favorite` the body names the wanted state, so a retried request cannot undo itself;
// without it the request toggles.
Response set_favorite(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // An id that does not parse gets the same 404 as an environment the caller cannot reach, not a
  // validation error.
  const auto environment_id = http::parse_id(request.param("id"));
  if (!environment_id)
    throw http::HttpError(404, "Ambiente não encontrado.");
  http::BodyFields fields(request.json_body());
  const auto wanted = fields.optional_bool("favorite");
  fields.check();

  auto& db = context.db();
  auto tx = db.transaction();
  // Access is checked inside the transaction, so the existence read and the write below work on
  // the same state.
  require_environment(db, caller.user.id, *environment_id, auth::EnvironmentRole::view);
  const bool is_favorite =
      db.query_one("SELECT 1 FROM environment_favorites WHERE user_id = ? AND environment_id = ?",
                   {caller.user.id, *environment_id})
          .has_value();
  // With no flag the request toggles: a present row gives false and is deleted. With `favorite:
  // true` on an existing row nothing is written, so the reply is the same as the first time.
  const bool favorite = wanted.value_or(!is_favorite);
  if (favorite && !is_favorite)
    db.execute(
        "INSERT INTO environment_favorites (user_id, environment_id, created_at) VALUES (?, ?, ?)",
        {caller.user.id, *environment_id, db::now_timestamp()});
  if (!favorite && is_favorite)
    db.execute("DELETE FROM environment_favorites WHERE user_id = ? AND environment_id = ?",
               {caller.user.id, *environment_id});
  tx.commit();
  // The reply carries the resulting state, so a client that toggled learns which way it went.
  return Response::json({{"favorite", favorite}, {"environment_id", *environment_id}});
}

}  // namespace

void register_favorite_routes(http::Router& router, AppContext& context) {
  // The id stays in the path as text; set_favorite parses it.
  router.post("/api/environment/{id}/favorite", bind_context(context, set_favorite));
}

}  // namespace tovu::work
