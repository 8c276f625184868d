/*
 * Handles a card's placements (card_pivots rows): moving one to another section, sharing the card
 * into another environment, and removing a placement. Each handler authenticates, opens a
 * transaction and resolves its scope. It then writes, rebuilds the placement with placement_record
 * while still inside the transaction, commits, and only then publishes realtime events. Section
 * checks go through require_section, which throws at once, so no write happens for a section
 * outside the environment.
 */
#include "work/placement_routes.hpp"

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_access.hpp"
#include "work/card_events.hpp"
#include "work/card_history.hpp"
#include "work/card_positions.hpp"
#include "work/card_record.hpp"
#include "work/environment_access.hpp"
#include "work/placement_access.hpp"
#include "work/structure_fields.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

// Used as the 404 message when the path id is not a valid placement id.
constexpr const char* kPlacementNotFound = "Card não encontrado.";

void require_section(BodyFields& fields, db::Connection& db, int64_t pipeline_id,
                     int64_t environment_id) {
  // reject followed by check throws immediately, which stops the handler before any write.
  if (!section_in_environment(db, pipeline_id, environment_id)) {
    fields.reject("pipeline_id", "A coluna não pertence ao ambiente.");
    fields.check();
  }
}

Response change_section(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t pivot_id = path_id(request, "id", kPlacementNotFound);
  BodyFields fields(request.json_body());
  const int64_t pipeline_id = fields.integer("pipeline_id", "Informe a coluna.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  const auto placement = require_placement(db, caller.user.id, pivot_id, EnvironmentRole::edit);
  require_section(fields, db, pipeline_id, placement.environment_id);
  std::optional<json> entry;
  // Choosing the same section writes nothing, adds no history and publishes no event, but the
  // current record is still returned.
  if (pipeline_id != placement.pipeline_id) {
    // The moved placement takes the sort value position_first gives for the target section.
    db.execute(
        "UPDATE card_pivots SET pipeline_id = ?, sort_card = ?, updated_at = ? WHERE id = ?",
        {pipeline_id, position_first(db, pipeline_id, pivot_id), db::now_timestamp(), pivot_id});
    // History records section names rather than ids. A pipeline's name is not changed by the
    // update above.
    entry = append_history(db, placement.card_id, caller.user.id,
                           {.type = "move",
                            .field = "pipeline_id",
                            .old_value = section_name(db, placement.pipeline_id),
                            .new_value = section_name(db, pipeline_id)});
  }
  // The response holds null if placement_record finds nothing for the caller.
  json card_pivot = placement_record(db, caller.user.id, pivot_id).value_or(json());
  tx.commit();
  if (entry) {
    const std::string socket = realtime::requester_socket_id(request);
    publish_card_moved(context, placement.card_id, placement.environment_id, placement.pipeline_id,
                       pipeline_id, 0, socket);
    publish_history_appended(context, placement.card_id, *entry, socket);
  }
  return Response::json({{"card_pivot", card_pivot}, {"message", "column_updated_successfully"}});
}

Response add_placement(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t card_id = fields.integer("card_id", "Informe o card.");
  const int64_t environment_id = fields.integer("environment_id", "Informe o ambiente.");
  const int64_t pipeline_id = fields.integer("pipeline_id", "Informe a coluna.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // Edit is needed on the card and in the target environment alike.
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  const auto environment =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::edit);
  // An environment in another company answers 404, as if it did not exist.
  if (environment.company_id != card.company_id)
    throw HttpError(404, "Ambiente não encontrado.");
  if (card.is_private)
    fields.reject("card_id", "Um card privado não é compartilhado em ambientes.");
  // Each duplicate environment adds a rejection, which the following check reports.
  for (const auto& placement : card.placements)
    if (placement.environment_id == environment_id)
      fields.reject("environment_id", "O card já está neste ambiente.");
  fields.check();
  // The section is looked up only after the other fields have passed.
  require_section(fields, db, pipeline_id, environment_id);
  const std::string now = db::now_timestamp();
  // A new placement is never the default one (default_environment is 0). It takes the sort value
  // position_first gives for its section.
  const int64_t pivot_id = db.insert(
      "INSERT INTO card_pivots (card_id, environment_id, pipeline_id, sort_card, "
      "default_environment, created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?)",
      {card_id, environment_id, pipeline_id, position_first(db, pipeline_id), now, now});
  // Touches the card's updated_at, since the card's set of placements has changed.
  db.execute("UPDATE cards SET updated_at = ? WHERE id = ?", {now, card_id});
  json card_pivot = placement_record(db, caller.user.id, pivot_id).value_or(json());
  tx.commit();
  publish_card_created(context, card_id, true, realtime::requester_socket_id(request));
  return Response::json(201,
                        {{"card_pivot", card_pivot}, {"message", "sharing_done_successfully"}});
}

Response remove_placement(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t pivot_id = path_id(request, "id", kPlacementNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto placement = require_placement(db, caller.user.id, pivot_id, EnvironmentRole::edit);
  // The count comes from the card scope loaded before the delete. Removing the card's only
  // placement is refused.
  if (placement.card.placements.size() <= 1)
    throw http::unprocessable("Um card precisa ficar em ao menos um ambiente.",
                              {{"id", "Esta é a última colocação do card."}});
  db.execute("DELETE FROM card_pivots WHERE id = ?", {pivot_id});
  // Runs after the delete, so MIN(id) picks among the remaining placements. The oldest one becomes
  // the default.
  if (placement.default_environment)
    db.execute(
        "UPDATE card_pivots SET default_environment = 1 WHERE id = (SELECT MIN(id) FROM "
        "card_pivots WHERE card_id = ?)",
        {placement.card_id});
  db.execute("UPDATE cards SET updated_at = ? WHERE id = ?",
             {db::now_timestamp(), placement.card_id});
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  // Removal is announced as a delete in this placement's environment, then as an update of the
  // card.
  publish_card_deleted(context, placement.card.company_id, placement.environment_id,
                       placement.pipeline_id, placement.card_id, placement.card.parent_card_id,
                       socket);
  publish_card_updated(context, placement.card_id, socket);
  return Response::json({{"message", "share_successfully_removed"}});
}

}  // namespace

void register_placement_routes(http::Router& router, AppContext& context) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.put("/api/cardpivot/update-pipeline-id/{id}", bind(change_section));
  router.post("/api/card/addcardpivot", bind(add_placement));
  router.del("/api/card/deletepivot/{id}", bind(remove_placement));
}

}  // namespace tovu::work
