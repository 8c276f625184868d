/*
 * Handles the two label routes of an item: attaching an environment label, and removing an
 * attachment by its id. Each handler authenticates, opens a transaction, requires edit rights on
 * the item, and lets add_label or remove_label write the change and any history entry. It then
 * reads the item record back and commits. Only after the commit does publish_change send the
 * update and history events, leaving out the requester's socket.
 */
#include "work/card_label_routes.hpp"

#include "auth/session.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_access.hpp"
#include "work/card_assignees.hpp"
#include "work/card_events.hpp"
#include "work/card_record.hpp"
#include "work/structure_fields.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr const char* kAssociationNotFound = "Etiqueta não encontrada no card.";

void publish_change(AppContext& context, const Request& request, int64_t card_id,
                    const std::optional<json>& entry) {
  // No history entry means the label call produced nothing to report, so no event goes out.
  if (!entry)
    return;
  const std::string socket = realtime::requester_socket_id(request);
  publish_card_updated(context, card_id, socket);
  publish_history_appended(context, card_id, *entry, socket);
}

Response activate_label(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  // Both ids are gathered before check, so one 422 names every missing field.
  const int64_t card_id = fields.integer("card_id", "Informe o card.");
  const int64_t label_id = fields.integer("label_card_id", "Informe a etiqueta.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // The caller needs edit rights on the item before any label is written.
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  const auto entry = add_label(db, card, caller.user.id, label_id);
  // Read after add_label, so the answer carries the association id and the label's name and color
  // as stored.
  auto association = db.query_one(
      "SELECT a.id, l.id AS label_id, l.name, l.color FROM card_labels a "
      "JOIN environment_labels l ON l.id = a.label_card_id "
      "WHERE a.card_id = ? AND a.label_card_id = ?",
      {card_id, label_id});
  json label_card_active = {{"id", association->integer("id")},
                            {"label_card_id", association->integer("label_id")},
                            {"label_card",
                             {{"id", association->integer("label_id")},
                              {"name", association->text("name")},
                              {"color", association->text("color")}}}};
  // Read inside the transaction so it shows the change; an item the caller cannot see is answered
  // as JSON null.
  json record = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  // Events go out only after the commit, so listeners never see a change that is rolled back.
  publish_change(context, request, card_id, entry);
  return Response::json({{"label_card_active", label_card_active},
                         {"card", record},
                         {"message", "label_activated_successfully"}});
}

Response deactivate_label(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // The path id names the association row, not the label or the item.
  const int64_t association_id = path_id(request, "id", kAssociationNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  auto association =
      db.query_one("SELECT card_id, label_card_id FROM card_labels WHERE id = ?", {association_id});
  if (!association)
    throw HttpError(404, kAssociationNotFound);
  const int64_t card_id = association->integer("card_id");
  // The item is found from the association row, so edit rights are checked on the item the label
  // is actually on.
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  // remove_label takes the label id read from the association, not the association id.
  const auto entry = remove_label(db, card, caller.user.id, association->integer("label_card_id"));
  json record = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  publish_change(context, request, card_id, entry);
  return Response::json({{"card", record}, {"message", "label_successfully_removed"}});
}

}  // namespace

void register_card_label_routes(http::Router& router, AppContext& context) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/label-card-active", bind(activate_label));
  router.del("/api/label-card-active/{id}", bind(deactivate_label));
}

}  // namespace tovu::work
