/*
 * Exposes item status over HTTP: setting one item's status, concluding every open descendant, and
 * paging through the open descendants. The two write handlers authenticate, check edit access
 * inside a transaction, call the card_status functions and commit. Only after commit do they
 * publish realtime events tagged with the caller's socket. The page handler needs only view access
 * and a read transaction.
 */
#include "work/card_status_routes.hpp"

#include "auth/session.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_access.hpp"
#include "work/card_events.hpp"
#include "work/card_record.hpp"
#include "work/card_status.hpp"
#include "work/structure_fields.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr const char* kCardNotFound = "Card não encontrado.";

// Reads an integer query parameter and falls back when it is absent, empty or not a number: "abc"
// gives the fallback, as does a value outside int range.
int query_number(const Request& request, const char* name, int fallback) {
  const auto text = request.query(name);
  if (!text || text->empty())
    return fallback;
  try {
    return std::stoi(*text);
  } catch (const std::exception&) {
    return fallback;
  }
}

Response finish_card(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // Body parsing and its checks finish before the transaction opens, so a malformed request
  // touches no data.
  BodyFields fields(request.json_body());
  const int64_t card_id = fields.integer("card_id", "Informe o card.");
  const auto change = read_status_change(fields);
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  std::optional<json> entry;
  try {
    entry = change_status(db, card_id, caller.user.id, change);
  } catch (const PendingItems& refused) {
    // A refused completion answers 422 and returns before commit, so nothing is committed.
    return pending_items_answer(refused);
  }
  // The returned card is read inside the transaction; if it cannot be read, card is null.
  json card = card_record(db, caller.user.id, card_id).value_or(json());
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  // Events follow the commit, so listeners see only stored changes. A history event is sent only
  // when change_status returned an entry.
  publish_card_updated(context, card_id, socket);
  if (entry)
    publish_history_appended(context, card_id, *entry, socket);
  return Response::json({{"card", card}});
}

Response finish_all_pending(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  const auto done = complete_descendants(db, card_id, caller.user.id);
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  // Each concluded descendant gets its own update and history event; "completed" counts them and
  // is zero when nothing was open.
  for (const auto& [id, entry] : done) {
    publish_card_updated(context, id, socket);
    publish_history_appended(context, id, entry, socket);
  }
  return Response::json(
      {{"message", "Pendências concluídas"}, {"completed", static_cast<int64_t>(done.size())}});
}

Response pending_children(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  // Defaults are page 1 and 10 per page; pending_descendants_page clamps both.
  const int page = query_number(request, "page", 1);
  const int per_page = query_number(request, "per_page", 10);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_card(db, caller.user.id, card_id, EnvironmentRole::view);
  return Response::json(pending_descendants_page(db, card_id, caller.user.id, page, per_page));
}

}  // namespace

void register_card_status_routes(http::Router& router, AppContext& context) {
  // Wraps each handler with the shared context.
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.put("/api/card/finish", bind(finish_card));
  router.post("/api/card/{id}/finish-all-pending", bind(finish_all_pending));
  router.get("/api/card/{id}/pending-children", bind(pending_children));
}

}  // namespace tovu::work
