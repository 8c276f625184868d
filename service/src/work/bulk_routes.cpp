/*
 * Applies one change (delete, move, reparent, status, priority, due date, assignees or labels) to
 * up to 1000 selected items in a single request. Each route reads the selection and the action's
 * own fields into one BodyFields, checks them once, and builds a BulkAction closure. run_bulk then
 * runs that closure per item in a separate transaction. Items that fail are listed in the answer,
 * and the items that succeeded stay committed. After the loop, one batch event is published per
 * environment touched, tagged with the action name.
 */
#include "work/bulk_routes.hpp"

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_access.hpp"
#include "work/card_assignees.hpp"
#include "work/card_events.hpp"
#include "work/card_history.hpp"
#include "work/card_move.hpp"
#include "work/card_record.hpp"
#include "work/card_status.hpp"
#include "work/card_transfer.hpp"
#include "work/environment_access.hpp"
#include "work/placement_access.hpp"
#include "work/work_dates.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

// The limit applies both to the selected item ids and to the id lists an action carries, such as
// users or labels.
constexpr size_t kMaxBulkItems = 1000;
constexpr const char* kNotFound = "not found";

// One item's change inside its own transaction; answers the environments it reached besides
// the item's own placements (a move's destination).
using BulkAction =
    std::function<std::vector<int64_t>(db::Connection& db, const CardScope& card, int64_t user_id)>;

// The selected ids: at most 1,000 positive integers, duplicates dropped. A selection by filter
// waits for the board's filters and is refused for now.
std::vector<int64_t> read_card_ids(BodyFields& fields) {
  // A body that names a pipeline but has no card_ids is checked immediately. The refusal then goes
  // out alone, without a card_ids error beside it.
  const auto& body = fields.raw();
  if (body.is_object() && !body.contains("card_ids") && body.contains("pipeline_id")) {
    fields.reject("filters", "A seleção por filtro ainda não está disponível.");
    fields.check("selection by filter is not available yet");
  }
  std::vector<int64_t> ids;
  if (!body.is_object() || !body.contains("card_ids") || !body["card_ids"].is_array() ||
      body["card_ids"].empty()) {
    fields.reject("card_ids", "Selecione ao menos um card.");
    return ids;
  }
  if (body["card_ids"].size() > kMaxBulkItems) {
    fields.reject("card_ids", "Selecione no máximo 1000 cards.");
    return ids;
  }
  // Duplicates are dropped, but the first-seen order is kept: [5, 3, 5] becomes [5, 3]. A single
  // bad id empties the whole list.
  std::set<int64_t> seen;
  for (const auto& id : body["card_ids"]) {
    if (!id.is_number_integer() || id.get<int64_t>() <= 0) {
      fields.reject("card_ids", "Os ids devem ser números positivos.");
      return {};
    }
    if (seen.insert(id.get<int64_t>()).second)
      ids.push_back(id.get<int64_t>());
  }
  return ids;
}

// Unlike read_card_ids, duplicates are kept and the original order is preserved.
std::vector<int64_t> read_positive_ids(BodyFields& fields, const char* name) {
  const auto& body = fields.raw();
  std::vector<int64_t> ids;
  if (!body.contains(name) || !body[name].is_array() || body[name].empty() ||
      body[name].size() > kMaxBulkItems) {
    fields.reject(name, "Informe os ids.");
    return ids;
  }
  for (const auto& id : body[name]) {
    if (!id.is_number_integer() || id.get<int64_t>() <= 0) {
      fields.reject(name, "Os ids devem ser números positivos.");
      return {};
    }
    ids.push_back(id.get<int64_t>());
  }
  return ids;
}

// A missing mode means "add". An invalid mode is rejected and returns true, but the later check
// ends the request before that value is used.
bool read_add_mode(BodyFields& fields) {
  const auto mode = fields.optional_text("mode").value_or("add");
  if (mode != "add" && mode != "remove")
    fields.reject("mode", "Use add ou remove.");
  return mode != "remove";
}

// Items are listed in the order they were processed. Each entry of `failed` holds an id and a
// message, and pending-item refusals also carry an error code.
struct BulkOutcome {
  std::vector<int64_t> success_ids;
  json failed = json::array();
};

BulkOutcome run_bulk(AppContext& context, const Request& request, int64_t user_id,
                     const std::vector<int64_t>& ids, const std::string& action_name,
                     const BulkAction& action) {
  auto& db = context.db();
  BulkOutcome outcome;
  // A std::map keeps one entry per environment, with the company recorded for the first item seen
  // there. The events therefore go out in ascending environment order.
  std::map<int64_t, int64_t> touched;  // environment -> company
  for (const int64_t id : ids) {
    try {
      // One transaction per item means a refused item leaves no partial change and does not undo
      // the items before it. Exceptions other than the two caught below propagate and end the
      // loop.
      auto tx = db.transaction();
      // An item the caller has no role on answers 404 here, before require_card checks for edit
      // rights.
      if (!card_role(db, user_id, id))
        throw HttpError(404, kNotFound);
      const auto card = require_card(db, user_id, id, EnvironmentRole::edit);
      // Placements are recorded before the action runs. An environment whose item then fails is
      // still included in the batch event, as long as some other item succeeded.
      for (const auto& placement : card.placements)
        touched.emplace(placement.environment_id, card.company_id);
      for (const int64_t environment : action(db, card, user_id))
        touched.emplace(environment, card.company_id);
      tx.commit();
      outcome.success_ids.push_back(id);
    } catch (const HttpError& refused) {
      // Every 404 is reported with the same generic text. Other refusals pass their own message
      // through.
      outcome.failed.push_back(
          {{"id", id}, {"message", refused.status() == 404 ? kNotFound : refused.what()}});
    } catch (const PendingItems& refused) {
      outcome.failed.push_back(
          {{"id", id}, {"message", refused.what()}, {"error", "pending_items"}});
    }
  }
  // When every item failed, no event is published at all.
  if (!outcome.success_ids.empty()) {
    const std::string socket = realtime::requester_socket_id(request);
    for (const auto& [environment, company] : touched)
      publish_cards_batch_updated(context, company, environment, action_name, socket);
  }
  return outcome;
}

Response bulk_answer(const BulkOutcome& outcome) {
  return Response::json({{"success_ids", outcome.success_ids}, {"failed", outcome.failed}});
}

// Reads the selection, then the action's own fields through `read` (one 422 for all), then
// runs the action item by item.
Response bulk(AppContext& context, Request& request, const std::string& action_name,
              const std::function<BulkAction(BodyFields&, db::Connection&, int64_t)>& read) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const auto ids = read_card_ids(fields);
  auto& db = context.db();
  // `read` may reject fields or throw on its own. The check after it reports the selection errors
  // and the action's errors together.
  BulkAction action = read(fields, db, caller.user.id);
  fields.check();
  return bulk_answer(run_bulk(context, request, caller.user.id, ids, action_name, action));
}

// This action reads no fields of its own, so the lambda ignores its arguments.
Response bulk_delete(AppContext& context, Request& request) {
  return bulk(context, request, "delete", [](BodyFields&, db::Connection&, int64_t) -> BulkAction {
    return [](db::Connection& db, const CardScope& card, int64_t user_id) {
      const std::string now = db::now_timestamp();
      // All rows of the subtree share one timestamp. A single history entry, on the selected item
      // only, records the removal.
      for (const int64_t id : card_subtree(db, card.id))
        db.execute("UPDATE cards SET deleted_at = ?, updated_at = ? WHERE id = ?", {now, now, id});
      append_history(db, card.id, user_id,
                     {.type = "remove",
                      .field = "card",
                      .old_value = std::nullopt,
                      .new_value = std::nullopt});
      return std::vector<int64_t>{};
    };
  });
}

Response bulk_move_environment(AppContext& context, Request& request) {
  return bulk(context, request, "move",
              [](BodyFields& fields, db::Connection& db, int64_t user_id) -> BulkAction {
                // The check runs early here so that the environment and the section are looked up
                // only with ids that were actually given.
                const int64_t destination =
                    fields.integer("destination_environment_id", "Informe o ambiente de destino.");
                const int64_t pipeline_id = fields.integer("pipeline_id", "Informe a coluna.");
                fields.check();
                require_environment(db, user_id, destination, EnvironmentRole::edit);
                // A rejection here is reported by the check in `bulk`, which runs after this
                // reader returns.
                if (!section_in_environment(db, pipeline_id, destination))
                  fields.reject("pipeline_id", "A coluna não pertence ao ambiente.");
                return [destination, pipeline_id](db::Connection& db, const CardScope& card,
                                                  int64_t user_id) {
                  move_to_environment(db, card, user_id, destination, pipeline_id);
                  // The destination is returned so run_bulk also announces the environment the
                  // item arrived in.
                  return std::vector<int64_t>{destination};
                };
              });
}

Response bulk_move_subtask(AppContext& context, Request& request) {
  return bulk(context, request, "move_subtask",
              [](BodyFields& fields, db::Connection&, int64_t) -> BulkAction {
                // Whether the parent is valid is left to move_under, per item. A refusal there
                // fails only that item.
                const int64_t parent = fields.integer("parent_card_id", "Informe a tarefa pai.");
                return [parent](db::Connection& db, const CardScope& card, int64_t user_id) {
                  move_under(db, card, user_id, parent);
                  return std::vector<int64_t>{};
                };
              });
}

Response bulk_finish(AppContext& context, Request& request) {
  return bulk(context, request, "finish",
              [](BodyFields& fields, db::Connection&, int64_t) -> BulkAction {
                const auto change = read_status_change(fields.raw());
                return [change](db::Connection& db, const CardScope& card, int64_t user_id) {
                  change_status(db, card.id, user_id, change);
                  return std::vector<int64_t>{};
                };
              });
}

// A priority as people type it: without case or accents, Portuguese or English; null, "" or
// "no_priority" for none. Anything else: none of the four (nothing).
std::optional<std::optional<std::string>> read_priority(const json& value) {
  // The outer optional says whether the value was understood. The inner one holds the priority,
  // where empty means "clear".
  if (value.is_null())
    return std::optional<std::string>();
  if (!value.is_string())
    return std::nullopt;
  // Lowercases byte by byte, so only ASCII letters change. "MÉDIA" becomes "mÉdia", which is why
  // that spelling is in the table.
  std::string text;
  for (const char c : value.get<std::string>())
    text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text.empty() || text == "no_priority")
    return std::optional<std::string>();
  static const std::vector<std::pair<std::vector<std::string>, std::string>> kNames = {
      {{"urgente", "urgent"}, "Urgente"},
      {{"alta", "high"}, "Alta"},
      {{"media", "média", "mÉdia", "medium"}, "Média"},
      {{"baixa", "low"}, "Baixa"}};
  for (const auto& [spellings, name] : kNames)
    for (const auto& spelling : spellings)
      if (text == spelling)
        return std::optional<std::string>(name);
  return std::nullopt;
}

Response bulk_priority(AppContext& context, Request& request) {
  return bulk(
      context, request, "priority", [](BodyFields& fields, db::Connection&, int64_t) -> BulkAction {
        const auto& body = fields.raw();
        // A missing key is treated the same way as an unreadable value.
        auto priority = body.contains("priority") ? read_priority(body["priority"]) : std::nullopt;
        if (!priority)
          fields.reject("priority", "Prioridade inválida.");
        // On a rejected value this stores "clear", but the check in `bulk` ends the request before
        // the closure runs.
        return [priority = priority.value_or(std::nullopt)](
                   db::Connection& db, const CardScope& card, int64_t user_id) {
          const auto old = db.query_one("SELECT priority FROM cards WHERE id = ?", {card.id})
                               ->optional_text("priority");
          // Nothing is written and no history is recorded when the priority is unchanged.
          if (old != priority) {
            db.execute("UPDATE cards SET priority = ?, updated_at = ? WHERE id = ?",
                       {priority ? db::Value(*priority) : db::Value(nullptr), db::now_timestamp(),
                        card.id});
            append_history(
                db, card.id, user_id,
                {.type = "alter", .field = "priority", .old_value = old, .new_value = priority});
          }
          return std::vector<int64_t>{};
        };
      });
}

Response bulk_due_date(AppContext& context, Request& request) {
  return bulk(
      context, request, "due_date", [](BodyFields& fields, db::Connection&, int64_t) -> BulkAction {
        // A missing key is rejected. Null, an empty string or a value that is not a string clears
        // the due date. Any other text must parse as a moment.
        std::optional<std::string> due_date;
        const auto& body = fields.raw();
        if (!body.contains("due_date"))
          fields.reject("due_date", "Informe a data.");
        else if (!body["due_date"].is_null()) {
          const auto text = body["due_date"].is_string() ? body["due_date"].get<std::string>() : "";
          if (!text.empty()) {
            due_date = parse_moment(text);
            if (!due_date)
              fields.reject("due_date", "Data inválida.");
          }
        }
        return [due_date](db::Connection& db, const CardScope& card, int64_t user_id) {
          const auto old = db.query_one("SELECT due_date FROM cards WHERE id = ?", {card.id})
                               ->optional_text("due_date");
          // The date column keeps the first ten characters of the parsed moment, and due_date
          // keeps the full text.
          const db::Value day = due_date ? db::Value(due_date->substr(0, 10)) : db::Value(nullptr);
          const db::Value moment = due_date ? db::Value(*due_date) : db::Value(nullptr);
          // The row is updated even when the value is unchanged. History is written only when the
          // value actually differs.
          db.execute("UPDATE cards SET due_date = ?, date = ?, updated_at = ? WHERE id = ?",
                     {moment, day, db::now_timestamp(), card.id});
          if (old != due_date)
            append_history(
                db, card.id, user_id,
                {.type = "alter", .field = "due_date", .old_value = old, .new_value = due_date});
          return std::vector<int64_t>{};
        };
      });
}

// This route does not go through `bulk`, because its answer also carries the current records of
// the items that succeeded.
Response bulk_responsables(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const auto ids = read_card_ids(fields);
  const auto user_ids = read_positive_ids(fields, "user_ids");
  const bool add = read_add_mode(fields);
  fields.check();
  // The history entries returned by add_responsible and remove_responsible are discarded. Only the
  // batch event published by run_bulk tells clients about the change.
  const auto outcome =
      run_bulk(context, request, caller.user.id, ids, "responsables",
               [&user_ids, add](db::Connection& db, const CardScope& card, int64_t user_id) {
                 for (const int64_t assignee : user_ids) {
                   if (add)
                     add_responsible(db, card, user_id, assignee);
                   else
                     remove_responsible(db, card, user_id, assignee);
                 }
                 return std::vector<int64_t>{};
               });
  auto& db = context.db();
  json succeeded;
  {
    // The records are read after all per-item commits, in one read transaction, so they reflect
    // the final state of every item that succeeded.
    auto read = db.read_transaction();
    succeeded = card_records(db, caller.user.id, outcome.success_ids);
  }
  return Response::json(
      {{"success_ids", outcome.success_ids}, {"failed", outcome.failed}, {"succeeded", succeeded}});
}

Response bulk_labels(AppContext& context, Request& request) {
  return bulk(
      context, request, "labels", [](BodyFields& fields, db::Connection&, int64_t) -> BulkAction {
        // Label ids are not checked against the item here. Each add_label or remove_label call
        // decides per item, and a refusal fails only that item.
        const auto label_ids = read_positive_ids(fields, "label_card_ids");
        const bool add = read_add_mode(fields);
        return [label_ids, add](db::Connection& db, const CardScope& card, int64_t user_id) {
          for (const int64_t label : label_ids) {
            if (add)
              add_label(db, card, user_id, label);
            else
              remove_label(db, card, user_id, label);
          }
          return std::vector<int64_t>{};
        };
      });
}

}  // namespace

void register_bulk_routes(http::Router& router, AppContext& context) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/card/bulk-delete", bind(bulk_delete));
  router.put("/api/card/bulk-move-environment", bind(bulk_move_environment));
  router.put("/api/card/bulk-move-subtask", bind(bulk_move_subtask));
  router.put("/api/card/bulk-priority", bind(bulk_priority));
  router.put("/api/card/bulk-due-date", bind(bulk_due_date));
  router.post("/api/card/bulk-responsables", bind(bulk_responsables));
  router.post("/api/card/bulk-labels", bind(bulk_labels));
  router.put("/api/card/bulk-finish", bind(bulk_finish));
}

}  // namespace tovu::work
