/*
 * HTTP handlers that read, list and create items. Each handler authenticates the caller, then
 * opens a read transaction or a write transaction. Access is checked with require_card,
 * require_environment or company membership before any record is built through card_record.hpp.
 * Creation parses the body first and calls fields.check. Database-dependent rules are then added
 * to the same BodyFields and checked again. Rows are written, and the response's record and first
 * section page are read inside the transaction. Realtime events go out only after commit.
 */
#include "work/card_routes.hpp"

#include <algorithm>

#include "auth/crypto.hpp"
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
#include "work/environment_access.hpp"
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
constexpr const char* kSectionNotFound = "Coluna não encontrada.";
constexpr const char* kCompanyNotFound = "Empresa não encontrada.";
constexpr int kPickerPage = 20;

// A positive number from the query, else `fallback`; anything else is a 422.
int query_number(const Request& request, const char* name, int fallback, int largest) {
  // A missing or empty parameter yields the fallback; anything parse_id rejects, or a value above
  // `largest`, is answered with 422 naming the parameter.
  auto text = request.query(name);
  if (!text || text->empty())
    return fallback;
  auto value = http::parse_id(*text);
  if (!value || *value > largest)
    throw http::unprocessable("Parâmetro inválido.", {{name, "Use um número positivo."}});
  // The cast cannot overflow, because the value was already bounded by `largest`, an int.
  return static_cast<int>(*value);
}

std::string like_pattern(const std::string& search) {
  // Escapes the LIKE wildcards and the escape character itself, then wraps the result in `%`
  // signs; "50%_off" becomes "%50\%\_off%". It pairs with the ESCAPE '\' clause in all_cards.
  std::string pattern = "%";
  for (char c : search) {
    if (c == '%' || c == '_' || c == '\\')
      pattern += '\\';
    pattern += c;
  }
  return pattern + '%';
}

json record_for(db::Connection& db, int64_t viewer, int64_t card_id) {
  auto record = card_record(db, viewer, card_id);
  // A card that passed the access check can still be missing here; that case is answered with 404
  // as well.
  if (!record)
    throw HttpError(404, kCardNotFound);
  return *record;
}

// The detailed values of an item, as the detail panel edits them.
json content_inputs(db::Connection& db, int64_t viewer, int64_t card_id) {
  std::vector<db::Value> params;
  // The visibility parameters are bound before card_id, because the condition appears in the
  // SELECT list ahead of the WHERE clause.
  const std::string relation_rule = visible_card_condition("rc", viewer, params);
  params.emplace_back(card_id);
  json list = json::array();
  std::vector<int64_t> value_ids;
  for (const auto& row : db.query(
           "SELECT ci.id, ci.input_card_id, ci.content, ci.option_select_id, "
           "ci.relation_card_id, ci.relation_environment_id, o.content AS option_content, o.color "
           "AS option_color, rc.title AS relation_title, rc.uuid AS relation_uuid, CASE WHEN " +
               relation_rule +
               " THEN 1 ELSE 0 END AS relation_visible FROM content_inputs ci JOIN input_cards "
               "ic ON ic.id = ci.input_card_id LEFT JOIN option_selects o ON o.id = "
               "ci.option_select_id AND o.input_card_id = ci.input_card_id LEFT JOIN cards rc ON "
               "rc.id = ci.relation_card_id WHERE ci.card_id = ? ORDER BY ic.sort, ic.id",
           params)) {
    // A related item the viewer may not see has its id, environment and title all nulled, so
    // nothing about it leaks.
    const bool related = row.integer("relation_visible") != 0;
    json entry = {
        {"id", row.integer("id")},
        {"input_card_id", row.integer("input_card_id")},
        {"content", row.text("content")},
        {"option_select_id",
         row.is_null("option_content") ? json(nullptr) : json(row.integer("option_select_id"))},
        {"option_select",
         row.is_null("option_content")
             ? json(nullptr)
             : json{{"content", row.text("option_content")}, {"color", row.text("option_color")}}},
        {"relation_card_id", related ? json(row.integer("relation_card_id")) : json(nullptr)},
        {"relation_environment_id", related && !row.is_null("relation_environment_id")
                                        ? json(row.integer("relation_environment_id"))
                                        : json(nullptr)},
        {"relation_card",
         related ? json{{"title", row.text("relation_title")}, {"uuid", row.text("relation_uuid")}}
                 : json(nullptr)},
        {"files", json::array()},
        {"upload_files_id", nullptr}};
    value_ids.push_back(row.integer("id"));
    list.push_back(std::move(entry));
  }
  for (const auto& file :
       db.query("SELECT f.id, f.content_input_id, f.name, f.extension, f.input_card_id FROM "
                "content_input_files f WHERE f.card_id = ? ORDER BY f.id",
                {card_id})) {
    // Each file is attached to the value whose id matches its content_input_id; files of values
    // not listed above are dropped.
    for (auto& entry : list) {
      if (entry["id"] == file.integer("content_input_id")) {
        entry["files"].push_back({{"id", file.integer("id")},
                                  {"path", nullptr},
                                  {"name", file.text("name")},
                                  {"extension", file.text("extension")},
                                  {"input_card_id", file.integer("input_card_id")}});
        // Files are read in id order, so upload_files_id keeps the lowest file id of each value.
        if (entry["upload_files_id"].is_null())
          entry["upload_files_id"] = file.integer("id");
      }
    }
  }
  return list;
}

Response show_card(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  auto& db = context.db();
  auto read = db.read_transaction();
  // Access is checked before the record is built, because card_record itself does not check
  // visibility.
  require_card(db, caller.user.id, card_id, EnvironmentRole::view);
  return Response::json({{"card", record_for(db, caller.user.id, card_id)}});
}

Response show_card_with_relations(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t card_id = path_id(request, "id", kCardNotFound);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_card(db, caller.user.id, card_id, EnvironmentRole::view);
  json card = record_for(db, caller.user.id, card_id);
  card["content_inputs"] = content_inputs(db, caller.user.id, card_id);
  return Response::json({{"card", card}});
}

Response count_data(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // card_id comes from the query string and is required; a missing or non-numeric value is a 422.
  const auto asked = http::parse_id(request.query("card_id").value_or(""));
  if (!asked)
    throw http::unprocessable("Informe a tarefa.", {{"card_id", "Informe a tarefa."}});
  auto& db = context.db();
  auto read = db.read_transaction();
  require_card(db, caller.user.id, *asked, EnvironmentRole::view);
  const json card = record_for(db, caller.user.id, *asked);
  json counts;
  // The full record is built, and only its counters and checklist summary are copied out.
  for (const char* key :
       {"subtasks_count", "checklist_subtasks_count", "notes_count", "comments_count",
        "attachments_count", "annexes_count", "checklist_summary"})
    counts[key] = card[key];
  counts["card_id"] = *asked;
  return Response::json(counts);
}

// The company's items the caller may see, searched by title: the item pickers.
Response all_cards(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t company_id = path_id(request, "company_id", kCompanyNotFound);
  std::string search = request.query("search").value_or("");
  // The search text must pass the single-line text rule; an empty search lists every visible item.
  if (auto fault = http::text_rule_fault(search, http::text_rule::kLine, "search"))
    throw http::unprocessable(*fault, {{"search", *fault}});
  const int page = query_number(request, "page", 1, 100000);
  auto& db = context.db();
  auto read = db.read_transaction();
  // An outsider gets the same 404 as a missing company.
  if (!company_member(db, caller.user.id, company_id))
    throw HttpError(404, kCompanyNotFound);
  std::vector<db::Value> params = {company_id};
  std::string sql = "SELECT c.id FROM cards c WHERE c.enterprise_id = ? AND " +
                    visible_card_condition("c", caller.user.id, params);
  if (!search.empty()) {
    sql += " AND LOWER(c.title) LIKE LOWER(?) ESCAPE '\\'";
    params.emplace_back(like_pattern(search));
  }
  sql += " ORDER BY c.id DESC LIMIT ? OFFSET ?";
  // One row beyond the page is fetched only to learn whether a next page exists; page 2 skips 20
  // rows and asks for 21.
  params.emplace_back(static_cast<int64_t>(kPickerPage + 1));
  params.emplace_back(static_cast<int64_t>(page - 1) * kPickerPage);
  std::vector<int64_t> ids;
  for (const auto& row : db.query(sql, params))
    ids.push_back(row.integer("id"));
  const bool more = ids.size() > static_cast<size_t>(kPickerPage);
  // The extra row is dropped, so at most 20 records are returned.
  if (more)
    ids.pop_back();
  json next = nullptr;
  if (more)
    next = "/api/card/all-card/" + std::to_string(company_id) + "?page=" + std::to_string(page + 1);
  return Response::json({{"card",
                          {{"data", card_records(db, caller.user.id, ids)},
                           {"next_page_url", next},
                           {"current_page", page}}}});
}

// The environments where the caller may place items, with their sections.
Response environments_with_sections(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  auto& db = context.db();
  auto read = db.read_transaction();
  std::string sql =
      "SELECT e.id, e.name, e.permission, em.role FROM environments e JOIN enterprises c ON "
      "c.id = e.enterprise_id AND c.deleted_at IS NULL JOIN enterprise_members m ON "
      "m.enterprise_id = e.enterprise_id AND m.user_id = ? LEFT JOIN environment_members em ON "
      "em.environment_id = e.id AND em.user_id = m.user_id WHERE e.deleted_at IS NULL";
  std::vector<db::Value> params = {caller.user.id};
  // When the session has a company, only that company's environments are listed.
  if (caller.company) {
    sql += " AND e.enterprise_id = ?";
    params.emplace_back(caller.company->id);
  }
  sql += " ORDER BY LOWER(e.name), e.id";
  json environments = json::array();
  for (const auto& row : db.query(sql, params)) {
    // The caller is joined as a company member, hence the constant true for membership.
    // Environments where the caller's role is below edit are skipped.
    const auto role = role_from(row.optional_text("role"), row.text("permission"), true, false);
    if (!role || !auth::at_least(*role, EnvironmentRole::edit))
      continue;
    json pipelines = json::array();
    for (const auto& section :
         db.query("SELECT id, name, color, sort FROM pipelines WHERE environment_id = ? AND "
                  "deleted_at IS NULL ORDER BY sort, id",
                  {row.integer("id")}))
      pipelines.push_back({{"id", section.integer("id")},
                           {"name", section.text("name")},
                           {"color", section.text("color")},
                           {"sort", section.integer("sort")}});
    environments.push_back(
        {{"id", row.integer("id")}, {"name", row.text("name")}, {"pipelines", pipelines}});
  }
  return Response::json({{"environment", environments}});
}

Response section_cards(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t pipeline_id = path_id(request, "pipeline_id", kSectionNotFound);
  // nextPage takes precedence over page when both are present; both are bounded to 100000.
  const int page = request.query("nextPage") ? query_number(request, "nextPage", 1, 100000)
                                             : query_number(request, "page", 1, 100000);
  const int per_page = query_number(request, "per_page", 10, 100);
  auto& db = context.db();
  auto read = db.read_transaction();
  auto section = db.query_one(
      "SELECT environment_id FROM pipelines WHERE id = ? AND deleted_at IS NULL", {pipeline_id});
  if (!section)
    throw HttpError(404, kSectionNotFound);
  // The view role on the section's environment is required; section_page then filters individual
  // items for the viewer.
  require_environment(db, caller.user.id, section->integer("environment_id"),
                      EnvironmentRole::view);
  return Response::json(section_page(db, caller.user.id, pipeline_id, page, per_page));
}

// Assignees and labels of a new item: each assignee holds a role in the environment, each label
// is the environment's own.
void check_assignees(db::Connection& db, BodyFields& fields, const std::vector<int64_t>& users,
                     int64_t environment_id) {
  // Stops at the first user without a role, so the field carries one message however many users
  // fail.
  for (int64_t user_id : users) {
    if (!holds_role(db, user_id, environment_id)) {
      fields.reject("responsables", "Responsável sem acesso ao ambiente.");
      return;
    }
  }
}

void check_labels(db::Connection& db, BodyFields& fields, const std::vector<int64_t>& labels,
                  int64_t environment_id) {
  for (int64_t label_id : labels) {
    // A label must belong to this same environment; the first one that does not is rejected and
    // the loop stops.
    if (!db.query_one("SELECT 1 FROM environment_labels WHERE id = ? AND environment_id = ?",
                      {label_id, environment_id})) {
      fields.reject("label_card_ids", "Etiqueta de outro ambiente.");
      return;
    }
  }
}

// Values for one new cards row; the optional texts are stored as NULL when absent.
struct NewCard {
  int64_t company_id = 0;
  std::optional<int64_t> parent_card_id;
  bool checklist = false;
  bool is_private = false;
  std::string title, description, annotation;
  std::optional<std::string> priority, date, due_date;
};

int64_t insert_card(db::Connection& db, int64_t creator, const NewCard& card,
                    const std::string& now) {
  const auto text_or_null = [](const std::optional<std::string>& value) -> db::Value {
    return value ? db::Value(*value) : db::Value(nullptr);
  };
  // The bound values follow the column list: status_changed_at, created_at and updated_at all take
  // the same `now`.
  return db.insert(
      "INSERT INTO cards (uuid, enterprise_id, user_id, parent_card_id, checklist, private, "
      "title, description, annotation, priority, date, due_date, status_changed_at, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {auth::random_uuid(), card.company_id, creator,
       card.parent_card_id ? db::Value(*card.parent_card_id) : db::Value(nullptr),
       int64_t{card.checklist ? 1 : 0}, int64_t{card.is_private ? 1 : 0}, card.title,
       card.description, card.annotation, text_or_null(card.priority), text_or_null(card.date),
       text_or_null(card.due_date), now, now, now});
}

void insert_assignees(db::Connection& db, int64_t card_id, const std::vector<int64_t>& users,
                      const std::string& now) {
  for (int64_t user_id : users)
    db.execute("INSERT INTO card_responsables (card_id, user_id, created_at) VALUES (?, ?, ?)",
               {card_id, user_id, now});
}

// Title, texts, priority and dates shared by both creations. `date` follows the due date's day
// unless sent on its own.
void read_card_texts(BodyFields& fields, NewCard& card) {
  card.title = fields.optional_text("title").value_or("");
  card.description = fields.optional_text("description", http::text_rule::kParagraph).value_or("");
  card.annotation = fields.optional_text("annotation", http::text_rule::kParagraph).value_or("");
  card.priority = read_priority(fields, "priority");
  card.due_date = read_moment(fields, "due_date");
  card.date = read_day(fields, "date");
  // A due moment without a separate day gives `date` the first ten characters of that moment.
  if (card.due_date && !card.date)
    card.date = card.due_date->substr(0, 10);
}

Response create_card(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  NewCard card;
  read_card_texts(fields, card);
  auto environment_id = fields.optional_integer("environment_id");
  auto pipeline_id = fields.optional_integer("pipeline_id");
  card.parent_card_id = fields.optional_integer("parent_card_id");
  card.checklist = fields.optional_bool("checklist").value_or(false);
  const bool top = fields.optional_bool("top").value_or(false);
  const auto assignees = read_ids(fields, "responsables", 100);
  const auto labels = read_ids(fields, "label_card_ids", 100);
  const int per_page = static_cast<int>(
      std::clamp<int64_t>(fields.optional_integer("list_per_page").value_or(20), 1, 100));
  // This first check rejects malformed input before the transaction opens; database-dependent
  // errors are added below and checked again.
  fields.check();

  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  if (card.parent_card_id) {
    // A subtask sits with its parent: in the parent's environment, in its section there.
    const auto parent =
        require_card(db, caller.user.id, *card.parent_card_id, EnvironmentRole::view);
    const CardPlacement* at = nullptr;
    // With no environment given, the parent's first placement is used; otherwise the placement in
    // the requested environment is used.
    for (const auto& placement : parent.placements) {
      if (!environment_id || placement.environment_id == *environment_id) {
        at = &placement;
        break;
      }
    }
    // A private parent or a parent with no placement in that environment cannot take a subtask
    // here.
    if (parent.is_private || at == nullptr)
      throw http::unprocessable("A tarefa pai não está neste ambiente.",
                                {{"parent_card_id", "A tarefa pai não está neste ambiente."}});
    environment_id = at->environment_id;
    // An explicitly sent section is kept; it is still checked against the environment below.
    if (!pipeline_id)
      pipeline_id = at->pipeline_id;
  }
  if (!environment_id)
    throw http::unprocessable("Informe o ambiente.", {{"environment_id", "Informe o ambiente."}});
  const auto scope =
      require_environment(db, caller.user.id, *environment_id, EnvironmentRole::edit);
  // The section is validated against the resolved environment's id, whether it was sent or taken
  // from the parent.
  if (!pipeline_id || !section_in_environment(db, *pipeline_id, scope.id))
    fields.reject("pipeline_id", "A coluna não pertence a este ambiente.");
  check_assignees(db, fields, assignees, scope.id);
  check_labels(db, fields, labels, scope.id);
  // Collected rejections from the section, assignee and label checks are raised together here,
  // before anything is written.
  fields.check();

  card.company_id = scope.company_id;
  const int64_t card_id = insert_card(db, caller.user.id, card, now);
  db.execute(
      "INSERT INTO card_pivots (card_id, environment_id, pipeline_id, sort_card, "
      "default_environment, created_at, updated_at) VALUES (?, ?, ?, ?, 1, ?, ?)",
      {card_id, scope.id, *pipeline_id, edge_position(db, *pipeline_id, top), now, now});
  insert_assignees(db, card_id, assignees, now);
  for (int64_t label_id : labels)
    db.execute("INSERT INTO card_labels (card_id, label_card_id, created_at) VALUES (?, ?, ?)",
               {card_id, label_id, now});
  const json entry = append_history(db, card_id, caller.user.id,
                                    {"created", "card", std::nullopt, card.title, "", ""});
  // Both the record and the first page are read inside the transaction, so they already include
  // the new item.
  json record = record_for(db, caller.user.id, card_id);
  json first_page = section_page(db, caller.user.id, *pipeline_id, 1, per_page);
  tx.commit();

  // Events are published only after commit, with the requester's socket id passed along.
  const std::string socket = realtime::requester_socket_id(request);
  publish_card_created(context, card_id, top, socket);
  publish_history_appended(context, card_id, entry, socket);
  return Response::json(201, {{"card", record}, {"pipeline_data", {{"card_pivot", first_page}}}});
}

// An item for oneself, outside any environment: its creator and its assignee see it.
Response create_private_card(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  NewCard card;
  // Set before the texts are read, so the row is stored as private.
  card.is_private = true;
  read_card_texts(fields, card);
  const int64_t company_id = fields.integer("enterprise_id", "Informe a empresa.");
  // The assignee defaults to the caller.
  const int64_t assignee = fields.optional_integer("user_id").value_or(caller.user.id);
  fields.check();

  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  // Non-members get the same 404 as a missing company, while an assignee outside the company is a
  // 422.
  if (!company_member(db, caller.user.id, company_id))
    throw HttpError(404, kCompanyNotFound);
  if (!company_member(db, assignee, company_id))
    throw http::unprocessable("O responsável não pertence à empresa.",
                              {{"user_id", "O responsável não pertence à empresa."}});
  card.company_id = company_id;
  const int64_t card_id = insert_card(db, caller.user.id, card, now);
  // No placement is written: the item belongs to no environment or section.
  insert_assignees(db, card_id, {assignee}, now);
  append_history(db, card_id, caller.user.id,
                 {"created", "card", std::nullopt, card.title, "", ""});
  json record = record_for(db, caller.user.id, card_id);
  tx.commit();
  return Response::json(201, {{"card", record}});
}

}  // namespace

void register_card_routes(http::Router& router, AppContext& context) {
  // Each handler is wrapped with the shared context before it is registered.
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/card", bind(create_card));
  router.post("/api/card/create-private-card", bind(create_private_card));
  router.get("/api/card/{id}", bind(show_card));
  router.get("/api/card/get-with-relatition/{id}", bind(show_card_with_relations));
  router.get("/api/card/count-data", bind(count_data));
  router.get("/api/card/all-card/{company_id}", bind(all_cards));
  router.get("/api/environment/pipeline", bind(environments_with_sections));
  router.get("/api/pipeline/cards/{pipeline_id}", bind(section_cards));
}

}  // namespace tovu::work
