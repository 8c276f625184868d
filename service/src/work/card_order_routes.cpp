/*
 * Moves one placement to a position in a section of its own environment. order_card requires edit
 * rights on the placement and checks that the section belongs to that environment. It takes the
 * sort value and the index from position_at, updates the row, and writes a move history entry when
 * the section changes. After the commit it publishes card.moved with the index, and then the
 * history entry, leaving out the requester's socket.
 */
#include "work/card_order_routes.hpp"

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_events.hpp"
#include "work/card_history.hpp"
#include "work/card_positions.hpp"
#include "work/card_record.hpp"
#include "work/placement_access.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

Response order_card(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t pivot_id = fields.integer("card_pivots_id", "Informe o card.");
  const int64_t pipeline_id = fields.integer("pipeline_id", "Informe a coluna.");
  const int64_t to_position = fields.integer("to_position", "Informe a posição.");
  fields.check();
  // An id of zero or below answers 404 before any query is made.
  if (pivot_id <= 0)
    throw HttpError(404, "Card não encontrado.");
  auto& db = context.db();
  auto tx = db.transaction();
  const auto placement = require_placement(db, caller.user.id, pivot_id, EnvironmentRole::edit);
  // A section from another environment is reported in the same 422 shape as a body error; check
  // throws at once.
  if (!section_in_environment(db, pipeline_id, placement.environment_id)) {
    fields.reject("pipeline_id", "A coluna não pertence ao ambiente do card.");
    fields.check();
  }
  // position_at answers both the sort value stored here and the index sent in card.moved.
  const auto position = position_at(db, pipeline_id, to_position, caller.user.id, pivot_id);
  db.execute("UPDATE card_pivots SET pipeline_id = ?, sort_card = ?, updated_at = ? WHERE id = ?",
             {pipeline_id, position.sort_card, db::now_timestamp(), pivot_id});
  std::optional<json> entry;
  // A reorder within one section writes no history; only a change of section does.
  if (pipeline_id != placement.pipeline_id)
    entry = append_history(db, placement.card_id, caller.user.id,
                           {.type = "move",
                            .field = "pipeline_id",
                            .old_value = section_name(db, placement.pipeline_id),
                            .new_value = section_name(db, pipeline_id)});
  json card = card_record(db, caller.user.id, placement.card_id).value_or(json());
  json card_pivot = placement_record(db, caller.user.id, pivot_id).value_or(json());
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  // card.moved is sent even for a reorder within one section, with the same section as from and
  // to.
  publish_card_moved(context, placement.card_id, placement.environment_id, placement.pipeline_id,
                     pipeline_id, position.index, socket);
  if (entry)
    publish_history_appended(context, placement.card_id, *entry, socket);
  return Response::json({{"card", card}, {"card_pivot", card_pivot}});
}

}  // namespace

void register_card_order_routes(http::Router& router, AppContext& context) {
  router.put("/api/card/order", bind_context(context, order_card));
}

}  // namespace tovu::work
