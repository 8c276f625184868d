/*
 * Serves the three routes that change who is assigned to an item: add one user, remove one, or
 * replace the whole set. Each handler authenticates the caller and validates its input before it
 * opens a transaction. Inside the transaction it requires edit rights on the card, applies the
 * change, collects the history entries it produced and reads back the card record. After the
 * commit it publishes one item update plus one history event per entry, and it publishes nothing
 * when no entry came back.
 */
#include "work/assignee_routes.hpp"

#include <set>
#include <vector>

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
using http::Request;
using http::Response;
using nlohmann::json;

constexpr const char* kCardNotFound = "Card não encontrado.";

// After commit: the item once, then each history entry.
void publish_changes(AppContext& context, const Request& request, int64_t card_id,
                     const std::vector<json>& entries) {
  if (entries.empty())
    return;
  // One socket id taken from the request is attached to every event of this change.
  const std::string socket = realtime::requester_socket_id(request);
  publish_card_updated(context, card_id, socket);
  for (const auto& entry : entries)
    publish_history_appended(context, card_id, entry, socket);
}

Response add_assignee(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t card_id = fields.integer("card_id", "Informe o card.");
  const int64_t user_id = fields.integer("user_id", "Informe o responsável.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  std::vector<json> entries;
  // An empty result adds no history entry. If the list stays empty, publish_changes sends nothing.
  if (auto entry = add_responsible(db, card, caller.user.id, user_id))
    entries.push_back(std::move(*entry));
  // The card is read again inside the same transaction so the answer shows the new assignees. If
  // the card cannot be read, the "card" field holds JSON null.
  json record = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  publish_changes(context, request, card_id, entries);
  return Response::json({{"card", record}, {"message", "responsible_allocated_successfully"}});
}

Response remove_assignee(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // Both ids come from the URL path rather than the body, so the request needs no JSON.
  const int64_t card_id = path_id(request, "card_id", kCardNotFound);
  const int64_t user_id = path_id(request, "user_id", "Responsável não encontrado.");
  auto& db = context.db();
  auto tx = db.transaction();
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  std::vector<json> entries;
  if (auto entry = remove_responsible(db, card, caller.user.id, user_id))
    entries.push_back(std::move(*entry));
  json record = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  publish_changes(context, request, card_id, entries);
  return Response::json({{"card", record}, {"message", "responsible_successfully_removed"}});
}

// Hands the item over: `to_users` become its assignees, everyone else stops being one.
Response move_responsibility(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "card_id", kCardNotFound);
  BodyFields fields(request.json_body());
  std::set<int64_t> to_users;
  const auto& raw = fields.raw();
  // The list may be empty, which removes every assignee. It may hold at most 1000 entries. A
  // missing key, a value that is not an array or a list that is too long is rejected as one error.
  if (!raw.is_object() || !raw.contains("to_users") || !raw["to_users"].is_array() ||
      raw["to_users"].size() > 1000)
    fields.reject("to_users", "Informe os novos responsáveis.");
  else
    for (const auto& id : raw["to_users"]) {
      // The first id that is not a positive integer rejects the field and stops the scan. The
      // check below then ends the request.
      if (!id.is_number_integer() || id.get<int64_t>() <= 0) {
        fields.reject("to_users", "Responsável inválido.");
        break;
      }
      // The std::set drops duplicates and keeps the ids ascending, so the additions below run in a
      // stable order.
      to_users.insert(id.get<int64_t>());
    }
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  std::vector<json> entries;
  // All removals run before any addition, in user_id order. Current assignees who are also in
  // to_users are left alone.
  for (const auto& row : db.query(
           "SELECT user_id FROM card_responsables WHERE card_id = ? ORDER BY user_id", {card_id}))
    if (!to_users.contains(row.integer("user_id")))
      if (auto entry = remove_responsible(db, card, caller.user.id, row.integer("user_id")))
        entries.push_back(std::move(*entry));
  // Every requested user goes through add_responsible, including users who were already assigned.
  // A history entry is collected only when the call returns one.
  for (const int64_t user_id : to_users)
    if (auto entry = add_responsible(db, card, caller.user.id, user_id))
      entries.push_back(std::move(*entry));
  json record = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  publish_changes(context, request, card_id, entries);
  return Response::json({{"card", record}, {"message", "responsible_allocated_successfully"}});
}

}  // namespace

void register_assignee_routes(http::Router& router, AppContext& context) {
  // Each handler is bound to the shared context before it is registered with the router.
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/responsablecard", bind(add_assignee));
  router.del("/api/responsablecard/{card_id}/user/{user_id}", bind(remove_assignee));
  router.post("/api/responsablecard/moveResponsability/{card_id}", bind(move_responsibility));
}

}  // namespace tovu::work
