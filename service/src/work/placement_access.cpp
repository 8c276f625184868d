/*
 * Resolves a card_pivots row, one placement of a card in an environment, into a PlacementScope. It
 * checks that the caller can view the card and holds the needed role in the placement's own
 * environment. It also offers two small pipeline lookups used by the placement handlers.
 */
#include "work/placement_access.hpp"

#include "http/http_error.hpp"
#include "work/environment_access.hpp"

namespace tovu::work {

namespace {
constexpr const char* kPlacementNotFound = "Card não encontrado.";
}

PlacementScope require_placement(db::Connection& db, int64_t user_id, int64_t pivot_id,
                                 auth::EnvironmentRole needed) {
  auto row = db.query_one(
      "SELECT id, card_id, environment_id, pipeline_id, sort_card, default_environment "
      "FROM card_pivots WHERE id = ?",
      {pivot_id});
  // A missing row answers 404 before any access check runs.
  if (!row)
    throw http::HttpError(404, kPlacementNotFound);
  PlacementScope scope;
  scope.id = row->integer("id");
  scope.card_id = row->integer("card_id");
  scope.environment_id = row->integer("environment_id");
  scope.pipeline_id = row->integer("pipeline_id");
  scope.sort_card = row->integer("sort_card");
  scope.default_environment = row->integer("default_environment") != 0;
  // Only view is required on the card itself. The `needed` role is required only in this
  // placement's environment.
  scope.card = require_card(db, user_id, scope.card_id, auth::EnvironmentRole::view);
  require_environment(db, user_id, scope.environment_id, needed);
  return scope;
}

bool section_in_environment(db::Connection& db, int64_t pipeline_id, int64_t environment_id) {
  return db
      .query_one(
          "SELECT id FROM pipelines WHERE id = ? AND environment_id = ? AND deleted_at IS NULL",
          {pipeline_id, environment_id})
      .has_value();
}

// Returns an empty string when no row exists. It has no deleted_at filter, so a trashed section
// still reports its name.
std::string section_name(db::Connection& db, int64_t pipeline_id) {
  auto row = db.query_one("SELECT name FROM pipelines WHERE id = ?", {pipeline_id});
  return row ? row->text("name") : std::string();
}

}  // namespace tovu::work
