/*
 * Exposes the move routes: two paths that move an item with its subtree to another environment,
 * and one that puts an item under another item. Each handler reads and checks the body, moves
 * inside a transaction through card_move, reads the item record back and commits before
 * publishing. publish_move turns a MoveOutcome into events. It sends card.deleted for each
 * placement that left the origin, then either one card.moved or a card.created for every moved
 * item, then each history entry.
 */
#include "work/card_move_routes.hpp"

#include "auth/session.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_access.hpp"
#include "work/card_events.hpp"
#include "work/card_move.hpp"
#include "work/card_record.hpp"
#include "work/structure_fields.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr const char* kCardNotFound = "Card não encontrado.";

void publish_move(AppContext& context, const MoveOutcome& outcome, const std::string& socket) {
  for (const auto& left : outcome.left)
    publish_card_deleted(context, outcome.company_id, outcome.from_environment, left.pipeline_id,
                         left.card_id, left.parent_card_id, socket);
  // Within one environment only the first moved id gets card.moved, with position 0. Otherwise
  // every moved item is announced as created at the bottom (top false) in its placements.
  if (outcome.from_environment == outcome.to_environment) {
    if (!outcome.moved.empty())
      publish_card_moved(context, outcome.moved.front(), outcome.to_environment,
                         outcome.from_pipeline, outcome.to_pipeline, 0, socket);
  } else {
    for (const int64_t id : outcome.moved)
      publish_card_created(context, id, false, socket);
  }
  for (const auto& [id, entry] : outcome.history)
    publish_history_appended(context, id, entry, socket);
}

Response move_environment(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t card_id = fields.integer("card_id", "Informe o card.");
  const int64_t pipeline_id = fields.integer("pipeline_id", "Informe a coluna.");
  const int64_t destination =
      fields.integer("destination_environment_id", "Informe o ambiente de destino.");
  // Check throws one 422 for every missing field before a transaction is opened.
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // Edit rights on the item are required here; move_to_environment then checks both environments.
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  const auto outcome = move_to_environment(db, card, caller.user.id, destination, pipeline_id);
  json record = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  publish_move(context, outcome, realtime::requester_socket_id(request));
  return Response::json({{"card", record}, {"message", "Tarefa movida com sucesso!"}});
}

Response move_subtask(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  BodyFields fields(request.json_body());
  const int64_t parent_card_id = fields.integer("parent_card_id", "Informe a tarefa pai.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  const auto history = move_under(db, card, caller.user.id, parent_card_id);
  json record = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  // An empty history means the parent did not change, so nothing is published. Otherwise the item,
  // its former parent if it had one, and the new parent are each sent as updated.
  if (!history.empty()) {
    publish_card_updated(context, card_id, socket);
    if (card.parent_card_id)
      publish_card_updated(context, *card.parent_card_id, socket);
    publish_card_updated(context, parent_card_id, socket);
  }
  for (const auto& [id, entry] : history)
    publish_history_appended(context, id, entry, socket);
  return Response::json({{"card", record}, {"message", "task_move_successfully"}});
}

}  // namespace

void register_card_move_routes(http::Router& router, AppContext& context) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.put("/api/card/move-environment", bind(move_environment));
  // The subtask path uses the same handler as the item path.
  router.put("/api/subtask/move-environment", bind(move_environment));
  router.put("/api/task/move-subtask/{id}", bind(move_subtask));
}

}  // namespace tovu::work
