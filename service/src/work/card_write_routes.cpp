/*
 * HTTP handlers that edit an item: the general update; single-field updates for content,
 * annotation, priority and dates; visibility; and moving an item with its descendants to the
 * trash. Each handler authenticates, opens a transaction, checks the caller's role on the item,
 * and collects edits in a CardChanges built from the stored row. CardChanges keeps only values
 * that differ from that row and pairs each one with a history entry. BodyFields gathers
 * rejections, and check() raises them before anything is written. After apply and record_for the
 * transaction commits, and only then are realtime events published, with the requester's socket
 * passed along.
 */
#include <algorithm>
#include <set>

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_access.hpp"
#include "work/card_events.hpp"
#include "work/card_fields.hpp"
#include "work/card_history.hpp"
#include "work/card_record.hpp"
#include "work/card_routes.hpp"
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

constexpr const char* kCardNotFound = "Tarefa não encontrada.";
// Cap on the content text, in bytes: 1,048,576.
constexpr size_t kLargestContent = 1024 * 1024;
constexpr http::TextRule kLongText{1'000'000, true};
// Ancestors followed when looking for a cycle; deeper chains are refused.
constexpr int kDeepestChain = 1000;

// A set of column changes on one item, with the history entry of each.
class CardChanges {
 public:
  // The stored row is the baseline that every comparison and every old value is read from; it is
  // not refreshed as changes are recorded.
  explicit CardChanges(db::Row current) : current_(std::move(current)) {}

  std::optional<std::string> old_text(const char* column) const {
    return current_.optional_text(column);
  }
  // Records the change when the value differs from the stored one.
  void set(const char* column, const std::optional<std::string>& value, HistoryChange history) {
    // Values are compared as text, so an unchanged value adds neither a column nor a history
    // entry; a stored null equals only a null new value.
    if (current_.optional_text(column) == value)
      return;
    history.old_value = current_.optional_text(column);
    history.new_value = value;
    columns_.push_back({column, value ? db::Value(*value) : db::Value(nullptr)});
    history_.push_back(std::move(history));
  }
  // The same for an integer column.
  void set_integer(const char* column, const std::optional<int64_t>& value, HistoryChange history) {
    // The new integer becomes decimal text so it can be compared with the stored value read as
    // text; for example, 42 becomes "42".
    const auto text = value ? std::optional(std::to_string(*value)) : std::nullopt;
    if (current_.optional_text(column) == text)
      return;
    history.old_value = current_.optional_text(column);
    history.new_value = text;
    columns_.push_back({column, value ? db::Value(*value) : db::Value(nullptr)});
    history_.push_back(std::move(history));
  }
  // Queues a column with no comparison and no history entry, for derived columns such as
  // timestamps and versions; the column still makes empty() false, so apply writes it.
  void set_value(const char* column, db::Value value) { columns_.push_back({column, value}); }
  // True only when no column at all is queued, whether it came from set, set_integer or set_value.
  bool empty() const { return columns_.empty(); }

  // Writes the changes and their history; answers the entries to publish.
  std::vector<json> apply(db::Connection& db, int64_t card_id, int64_t user_id,
                          const std::string& now) {
    std::vector<json> entries;
    // Nothing queued means no UPDATE, so updated_at keeps its stored value.
    if (columns_.empty())
      return entries;
    std::string sql = "UPDATE cards SET ";
    std::vector<db::Value> params;
    // Column names are spliced into the SQL from the literals passed to set; only the values
    // travel as bound parameters.
    for (auto& [column, value] : columns_) {
      sql += std::string(column) + " = ?, ";
      params.push_back(value);
    }
    // updated_at is always set along with the batch; two changes, for example, give "UPDATE cards
    // SET title = ?, email = ?, updated_at = ? WHERE id = ?".
    sql += "updated_at = ? WHERE id = ?";
    params.emplace_back(now);
    params.emplace_back(card_id);
    db.execute(sql, params);
    // History is written after the row update, in the order the fields were read.
    for (const auto& change : history_)
      entries.push_back(append_history(db, card_id, user_id, change));
    return entries;
  }

 private:
  db::Row current_;
  std::vector<std::pair<const char*, db::Value>> columns_;
  std::vector<HistoryChange> history_;
};

// Full stored row of the item; a missing row answers 404.
db::Row current_row(db::Connection& db, int64_t card_id) {
  auto row = db.query_one("SELECT * FROM cards WHERE id = ?", {card_id});
  if (!row)
    throw HttpError(404, kCardNotFound);
  return *row;
}

void publish_entries(AppContext& context, int64_t card_id, const std::vector<json>& entries,
                     const std::string& socket) {
  for (const auto& entry : entries)
    publish_history_appended(context, card_id, entry, socket);
}

// A text key: trimmed to the rule, null read as empty.
std::optional<std::string> text_value(BodyFields& fields, const char* name, http::TextRule rule) {
  // A key that is present but null becomes an empty string, so clearing a text field stores ""
  // rather than NULL.
  return fields.optional_text(name, rule).value_or("");
}

// `card_id` from the body of the single-field updates.
int64_t body_card_id(BodyFields& fields) {
  // A missing, zero or negative id answers 404, the same as an unknown item.
  auto id = fields.optional_integer("card_id");
  if (!id || *id <= 0)
    throw HttpError(404, kCardNotFound);
  return *id;
}

// Both status columns are moments. status_changed_at is stamped with the request time only when at
// least one of them really differs from the stored value, so resending the same status leaves it
// as it was.
void read_status(BodyFields& fields, CardChanges& changes, const std::string& now) {
  bool changed = false;
  if (present(fields, "date_conclusion")) {
    auto value = read_moment(fields, "date_conclusion");
    // The comparison is made here because set gives no sign of whether it recorded anything.
    changed = changed || changes.old_text("date_conclusion") != value;
    changes.set("date_conclusion", value, {"alter", "status", {}, {}, "Status", ""});
  }
  if (present(fields, "progress")) {
    auto value = read_moment(fields, "progress");
    changed = changed || changes.old_text("progress") != value;
    changes.set("progress", value, {"alter", "status", {}, {}, "Status", ""});
  }
  if (changed)
    changes.set_value("status_changed_at", now);
}

// Due date, its day, and the optional span; `date` follows the due date unless sent.
void read_dates(BodyFields& fields, CardChanges& changes) {
  const bool due_sent = present(fields, "due_date");
  std::optional<std::string> due;
  if (due_sent) {
    due = read_moment(fields, "due_date");
    changes.set("due_date", due, {"alter", "due_date", {}, {}, "Prazo", ""});
  }
  // An explicit date wins. Otherwise a valid due date also sets date to its first ten characters,
  // a cleared due date clears date, and a rejected due date leaves date alone.
  if (present(fields, "date"))
    changes.set("date", read_day(fields, "date"), {"alter", "date", {}, {}, "Prazo", ""});
  else if (due_sent && !fields.has_error("due_date"))
    changes.set("date", due ? std::optional(due->substr(0, 10)) : std::nullopt,
                {"alter", "date", {}, {}, "Prazo", ""});
  // History for the span uses the column name itself as the label.
  for (const char* name : {"start_date", "end_date"}) {
    if (present(fields, name))
      changes.set(name, read_moment(fields, name), {"alter", name, {}, {}, name, ""});
  }
}

// A new parent: visible to the caller, of the same company, never the item or one of its
// descendants.
void check_parent_card(db::Connection& db, BodyFields& fields, const CardScope& card,
                       int64_t user_id, int64_t parent_id) {
  // Each refusal is a rejection on parent_card_id that fields.check() raises later, not an
  // exception thrown here.
  const auto refuse = [&fields](const char* why) { fields.reject("parent_card_id", why); };
  if (parent_id == card.id)
    return refuse("Uma tarefa não pode ser pai de si mesma.");
  // A parent the caller cannot view and a parent from another company get the same message, so the
  // two cases cannot be told apart.
  try {
    const auto parent = require_card(db, user_id, parent_id, EnvironmentRole::view);
    if (parent.company_id != card.company_id)
      return refuse("Tarefa pai não encontrada.");
  } catch (const HttpError&) {
    return refuse("Tarefa pai não encontrada.");
  }
  // Walks up from the new parent; reaching the item means it would sit under its own descendant.
  // Example: item 5 with child 9 and a requested parent of 9: the walk goes 9, then 5, matches,
  // and is refused. A chain longer than kDeepestChain is refused as well, which also ends the walk
  // if links loop.
  std::optional<int64_t> above = parent_id;
  for (int depth = 0; above; ++depth) {
    if (*above == card.id || depth > kDeepestChain)
      return refuse("A tarefa não pode ficar abaixo de si mesma.");
    auto row = db.query_one("SELECT parent_card_id FROM cards WHERE id = ?", {*above});
    // A missing row or a null parent ends the walk at a root.
    above = row ? row->optional_integer("parent_card_id") : std::nullopt;
  }
}

// What publish_card_moved needs: the environment, the old and new sections, and the item's
// zero-based position in the new section.
struct SectionMove {
  int64_t environment_id = 0;
  int64_t from = 0;
  int64_t to = 0;
  int64_t position = 0;
};

// Moves the default placement to another section of its environment, last there.
std::optional<SectionMove> move_default_placement(db::Connection& db, BodyFields& fields,
                                                  const CardScope& card, int64_t pipeline_id,
                                                  const std::string& now) {
  // Only the first placement moves; an item with no placement cannot be put into a section.
  if (card.placements.empty()) {
    fields.reject("pipeline_id", "Uma tarefa privada não fica em colunas.");
    return std::nullopt;
  }
  const auto& placement = card.placements.front();
  if (!section_in_environment(db, pipeline_id, placement.environment_id)) {
    fields.reject("pipeline_id", "A coluna não pertence a este ambiente.");
    return std::nullopt;
  }
  // Same section: no move and no rejection, so the request simply changes nothing here.
  if (placement.pipeline_id == pipeline_id)
    return std::nullopt;
  SectionMove move{placement.environment_id, placement.pipeline_id, pipeline_id, 0};
  db.execute("UPDATE card_pivots SET pipeline_id = ?, sort_card = ?, updated_at = ? WHERE id = ?",
             {pipeline_id, edge_position(db, pipeline_id, false), now, placement.pivot_id});
  // The position is the count of pivots in the section with a smaller sort_card; three ahead of
  // the item, for example, gives 3.
  move.position = db.query_one(
                        "SELECT COUNT(*) AS before FROM card_pivots WHERE pipeline_id = ? AND "
                        "sort_card < (SELECT sort_card FROM card_pivots WHERE id = ?)",
                        {pipeline_id, placement.pivot_id})
                      ->integer("before");
  return move;
}

std::string section_name(db::Connection& db, int64_t pipeline_id) {
  auto row = db.query_one("SELECT name FROM pipelines WHERE id = ?", {pipeline_id});
  // A section that no longer exists gives an empty name.
  return row ? row->text("name") : "";
}

// Only keys present in the body are touched. Each key read may add a rejection, and fields.check()
// raises them together before any write.
Response update_card(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  BodyFields fields(request.json_body());
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  // Requires the edit role. card supplies the company and placements used by the parent check and
  // the section move.
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  CardChanges changes(current_row(db, card_id));

  if (present(fields, "title"))
    changes.set("title", text_value(fields, "title", http::text_rule::kLine),
                {"update", "title", {}, {}, "Título", ""});
  if (present(fields, "description"))
    changes.set("description", text_value(fields, "description", http::text_rule::kParagraph),
                {"update", "description", {}, {}, "Descrição", ""});
  if (present(fields, "email")) {
    auto email = text_value(fields, "email", http::text_rule::kEmail);
    // An empty email clears the field without validation. Any other email is normalised first, so
    // the normalised form is what gets validated, compared and stored.
    if (!email->empty()) {
      email = http::normalise_email(*email);
      if (!http::is_valid_email(*email))
        fields.reject("email", "E-mail inválido.");
    }
    changes.set("email", email, {"update", "email", {}, {}, "E-mail", ""});
  }
  if (present(fields, "phone")) {
    auto phone = text_value(fields, "phone", http::TextRule{32, false});
    // Re-reads the row for phone_block; when it is set, only a resend of the same number is
    // accepted.
    const bool blocked = current_row(db, card_id).integer("phone_block") != 0;
    if (blocked && changes.old_text("phone") != phone)
      fields.reject("phone", "O telefone desta tarefa não pode ser alterado.");
    else
      changes.set("phone", phone, {"update", "phone", {}, {}, "Telefone", ""});
  }
  if (present(fields, "priority"))
    changes.set("priority", read_priority(fields, "priority"),
                {"alter", "priority", {}, {}, "Prioridade", ""});
  read_status(fields, changes, now);
  read_dates(fields, changes);
  if (present(fields, "parent_card_id")) {
    auto parent = fields.optional_integer("parent_card_id");
    // A zero or negative parent id means clearing the parent.
    if (parent && *parent <= 0)
      parent.reset();
    if (parent)
      check_parent_card(db, fields, card, caller.user.id, *parent);
    changes.set_integer("parent_card_id", parent,
                        {"move", "parent_card_id", {}, {}, "Tarefa pai", ""});
  }
  std::optional<int64_t> pipeline_id;
  if (present(fields, "pipeline_id"))
    pipeline_id = fields.optional_integer("pipeline_id");
  // The first check runs before the section move, so a rejected field stops the request before
  // card_pivots is touched.
  fields.check();

  std::optional<SectionMove> move;
  if (pipeline_id)
    move = move_default_placement(db, fields, card, *pipeline_id, now);
  // The second check raises the rejections that move_default_placement can add.
  fields.check();
  // Completing through the general update obeys the same rule as the status control.
  if (present(fields, "date_conclusion") && read_moment(fields, "date_conclusion") &&
      !changes.old_text("date_conclusion")) {
    try {
      refuse_completion_while_pending(db, card_id, caller.user.id);
    } catch (const PendingItems& refused) {
      // Pending items get their own answer rather than an error, returned before commit.
      return pending_items_answer(refused);
    }
  }
  auto entries = changes.apply(db, card_id, caller.user.id, now);
  if (move) {
    // A section move on its own still bumps updated_at, because apply wrote nothing.
    if (changes.empty())
      db.execute("UPDATE cards SET updated_at = ? WHERE id = ?", {now, card_id});
    entries.push_back(append_history(db, card_id, caller.user.id,
                                     {"move", "pipeline_id", section_name(db, move->from),
                                      section_name(db, move->to), "Coluna", ""}));
  }
  // The record is read inside the transaction, so it reflects every write above.
  json record = record_for(db, caller.user.id, card_id);
  tx.commit();

  const std::string socket = realtime::requester_socket_id(request);
  // Events go out after commit: the move first, then "updated" if any history entry was written,
  // then each entry.
  if (move)
    publish_card_moved(context, card_id, move->environment_id, move->from, move->to, move->position,
                       socket);
  if (!entries.empty())
    publish_card_updated(context, card_id, socket);
  publish_entries(context, card_id, entries, socket);
  return Response::json({{"card", record}});
}

// One field from a body naming the item, written with its history entry.
template <typename Read>
Response update_one(AppContext& context, Request& request, Read read) {
  // Shared by the single-field routes: the item id comes from the body, the edit role is required,
  // and read fills both the changes and the rejections.
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t card_id = body_card_id(fields);
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  CardChanges changes(current_row(db, card_id));
  read(fields, changes);
  fields.check();
  const auto entries = changes.apply(db, card_id, caller.user.id, now);
  json record = record_for(db, caller.user.id, card_id);
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  if (!entries.empty())
    publish_card_updated(context, card_id, socket);
  publish_entries(context, card_id, entries, socket);
  return Response::json({{"card", record}});
}

Response update_content(AppContext& context, Request& request) {
  return update_one(context, request, [](BodyFields& fields, CardChanges& changes) {
    // The raw body is read directly because content may arrive as a string or as an array.
    const auto& body = fields.raw();
    if (!body.is_object() || !body.contains("content")) {
      fields.reject("content", "Informe o conteúdo.");
      return;
    }
    // The body is a JSON array of blocks, kept as the client sends it: as text, or as the array.
    std::string text =
        body["content"].is_string() ? body["content"].get<std::string>() : body["content"].dump();
    // The size is checked on the text that will be stored, so an array counts in its dumped form.
    if (text.size() > kLargestContent) {
      fields.reject("content", "O conteúdo passa de 1 MiB.");
      return;
    }
    // Parsing does not throw; a discarded result means invalid JSON, and string content must
    // itself hold a JSON array.
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) {
      fields.reject("content", "O conteúdo deve ser uma lista de blocos.");
      return;
    }
    const auto before = changes.old_text("content");
    changes.set("content", text, {"update", "content", {}, {}, "Conteúdo", ""});
    // content_version rises by one only when the text differs; stored version 4 becomes 5, and a
    // missing version counts from 0 to 1.
    if (before != text) {
      const int64_t version = std::stoll(changes.old_text("content_version").value_or("0"));
      changes.set_value("content_version", version + 1);
    }
  });
}

Response update_annotation(AppContext& context, Request& request) {
  return update_one(context, request, [](BodyFields& fields, CardChanges& changes) {
    changes.set("annotation", text_value(fields, "annotation", kLongText),
                {"update", "annotation", {}, {}, "Anotação", ""});
  });
}

Response update_priority(AppContext& context, Request& request) {
  return update_one(context, request, [](BodyFields& fields, CardChanges& changes) {
    // A missing priority is rejected but still read; check() stops the request afterwards.
    if (!present(fields, "priority"))
      fields.reject("priority", "Informe a prioridade.");
    changes.set("priority", read_priority(fields, "priority"),
                {"alter", "priority", {}, {}, "Prioridade", ""});
  });
}

Response update_dates(AppContext& context, Request& request) {
  // The path id is written into the body as card_id, so update_one reads it as it does for the
  // other single-field routes; a body that is not an object is replaced by an empty one.
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  json body = request.json_body();
  if (!body.is_object())
    body = json::object();
  body["card_id"] = card_id;
  request.body = body.dump();
  return update_one(context, request,
                    [](BodyFields& fields, CardChanges& changes) { read_dates(fields, changes); });
}

Response update_visibility(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  BodyFields fields(request.json_body());
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  // This route requires complete_access rather than edit.
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::complete_access);
  CardChanges changes(current_row(db, card_id));
  if (present(fields, "restricted")) {
    // When optional_bool gives no value, the restricted flag is left unchanged.
    const auto restricted = fields.optional_bool("restricted");
    if (restricted)
      changes.set_integer("restricted", *restricted ? 1 : 0,
                          {"update", "visibility", {}, {}, "Visibilidade", ""});
  }
  // Sending the key, even with an empty list, replaces the whole list; leaving the key out keeps
  // the stored list.
  const bool listed = present(fields, "allowed_user_ids");
  const auto allowed = read_ids(fields, "allowed_user_ids", 1000);
  // A listed person holds a role in one of the item's environments; being listed never gives
  // more than that role.
  for (int64_t user_id : allowed) {
    // A person counts if holds_role finds a role in any environment where the item is placed; the
    // first person who fails adds one rejection and ends the loop.
    const bool reachable = std::any_of(
        card.placements.begin(), card.placements.end(),
        [&](const CardPlacement& at) { return holds_role(db, user_id, at.environment_id); });
    if (!reachable) {
      fields.reject("allowed_user_ids", "Pessoa sem acesso aos ambientes da tarefa.");
      break;
    }
  }
  fields.check();
  auto entries = changes.apply(db, card_id, caller.user.id, now);
  if (listed) {
    // Deleting and then inserting rewrites the whole list; no history entry is written for it.
    db.execute("DELETE FROM card_allowed_users WHERE card_id = ?", {card_id});
    for (int64_t user_id : allowed)
      db.execute("INSERT INTO card_allowed_users (card_id, user_id) VALUES (?, ?)",
                 {card_id, user_id});
    // A change to the list alone still bumps updated_at.
    if (changes.empty())
      db.execute("UPDATE cards SET updated_at = ? WHERE id = ?", {now, card_id});
  }
  json record = record_for(db, caller.user.id, card_id);
  tx.commit();
  // Read after the commit: those who lost sight of the item get its removal.
  const std::string socket = realtime::requester_socket_id(request);
  // "updated" is published on every call, even when nothing changed.
  publish_card_updated(context, card_id, socket);
  publish_entries(context, card_id, entries, socket);
  return Response::json({{"card", record}});
}

// Always to the trash, with every item below it; purging belongs to the trash.
Response delete_card(AppContext& context, Request& request) {
  // Requires edit on the root only; descendants go with it without a role check of their own.
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  const auto card = require_card(db, caller.user.id, card_id, EnvironmentRole::edit);
  std::vector<int64_t> subtree = {card_id};
  std::set<int64_t> seen = {card_id};
  // Breadth-first walk over live children; seen stops an id from being added twice, so a loop in
  // parent links cannot grow the list forever.
  for (size_t next = 0; next < subtree.size(); ++next) {
    for (const auto& row :
         db.query("SELECT id FROM cards WHERE parent_card_id = ? AND deleted_at IS NULL",
                  {subtree[next]})) {
      if (seen.insert(row.integer("id")).second)
        subtree.push_back(row.integer("id"));
    }
  }
  struct Removal {
    int64_t card_id, environment_id, pipeline_id;
    std::optional<int64_t> parent_card_id;
  };
  std::vector<Removal> removals;
  for (int64_t id : subtree) {
    // Only deleted_at and updated_at are set; the rows stay for the trash.
    db.execute("UPDATE cards SET deleted_at = ?, updated_at = ? WHERE id = ?", {now, now, id});
    // Records one removal per placement, each published to its own environment and section; an
    // item with no placement produces none.
    for (const auto& row : db.query(
             "SELECT p.environment_id, p.pipeline_id, c.parent_card_id FROM card_pivots p JOIN "
             "cards c ON c.id = p.card_id WHERE p.card_id = ?",
             {id}))
      removals.push_back({id, row.integer("environment_id"), row.integer("pipeline_id"),
                          row.optional_integer("parent_card_id")});
  }
  // A single history entry is written, on the root only.
  append_history(db, card_id, caller.user.id,
                 {"remove", "card", std::nullopt, std::nullopt, "", ""});
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  for (const auto& removal : removals)
    publish_card_deleted(context, card.company_id, removal.environment_id, removal.pipeline_id,
                         removal.card_id, removal.parent_card_id, socket);
  // card_ids lists the root first, then the descendants in walk order.
  return Response::json({{"message", "task_deleted_successfully"}, {"card_ids", subtree}});
}

}  // namespace

void register_card_write_routes(http::Router& router, AppContext& context) {
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  // The content, annotation and priority routes take the item id from the body; the other routes
  // take it from the path.
  router.put("/api/card/{id}", bind(update_card));
  router.put("/api/card/content", bind(update_content));
  router.put("/api/card/annotation", bind(update_annotation));
  router.put("/api/card/priority", bind(update_priority));
  router.put("/api/card/{id}/subtask/update-dates", bind(update_dates));
  router.put("/api/card/{id}/visibility", bind(update_visibility));
  router.del("/api/card/{id}", bind(delete_card));
}

}  // namespace tovu::work
