/*
 * Serves the routes for an environment's custom fields (input_cards), their select options, the
 * subtask columns shown per environment, and the per-environment "hide empty fields" marker. Each
 * mutating handler follows the same sequence: authenticate, open a transaction, check the caller's
 * role on the environment (directly or through the field or option), validate the body, write,
 * build the JSON record, commit, and only then publish a realtime event. BodyFields collects
 * validation errors from the read helpers, and check() raises them together. Because of this, the
 * helpers return harmless defaults on error and let processing continue. A type change can be
 * refused with a 422 carrying the count of values it would lose.
 */
#include "work/field_routes.hpp"

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/card_events.hpp"
#include "work/environment_access.hpp"
#include "work/field_definition.hpp"
#include "work/field_types.hpp"
#include "work/structure_fields.hpp"
#include "work/work_dates.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr const char* kFieldNotFound = "Campo não encontrado.";
constexpr const char* kOptionNotFound = "Opção não encontrada.";
constexpr const char* kEnvironmentNotFound = "Ambiente não encontrado.";
// The first field reads as a 255 length limit; the meaning of `false` is not shown here.
constexpr http::TextRule kOptionRule{255, false};
// Enforced both on the list sent at creation and when options are added one at a time.
constexpr size_t kMaxOptions = 500;

// A row of content_inputs that holds something: a text, a chosen option, a linked item or files.
constexpr const char* kHoldsValue =
    "(v.content NOT IN ('', 'null') OR v.option_select_id IS NOT NULL OR v.relation_card_id IS "
    "NOT NULL OR EXISTS (SELECT 1 FROM content_input_files f WHERE f.content_input_id = v.id))";

// A field of an environment the caller holds `needed` in; a field out of reach is 404 like its
// environment.
std::pair<FieldDefinition, EnvironmentScope> require_field(db::Connection& db, int64_t user_id,
                                                           int64_t field_id,
                                                           EnvironmentRole needed) {
  // The field is looked up first, and its environment then decides access. The caller cannot reach
  // an unknown field and a field in a hidden environment by the same path, but both end in 404.
  auto field = find_field(db, field_id);
  if (!field)
    throw HttpError(404, kFieldNotFound);
  auto scope = require_environment(db, user_id, field->environment_id, needed);
  return {std::move(*field), std::move(scope)};
}

std::string read_type(BodyFields& fields) {
  const std::string sent = fields.text("type", "Escolha o tipo do campo.");
  // When the text read already failed, the error is already recorded; returning empty avoids
  // stacking a second message on `type`.
  if (fields.has_error("type"))
    return {};
  // field_type maps the sent name to the stored type, or nullopt when it knows no such type.
  auto type = field_type(sent);
  if (!type) {
    fields.reject("type", "Tipo de campo desconhecido.");
    return {};
  }
  return *type;
}

// The environment a relation field links into: one the caller sees, of the field's company.
std::optional<int64_t> read_relation_environment(db::Connection& db, BodyFields& fields,
                                                 int64_t user_id, int64_t company_id) {
  auto id = fields.optional_integer("relation_environment_id");
  if (fields.has_error("relation_environment_id"))
    return std::nullopt;
  // A relation field cannot exist without a target, so an absent id is an error rather than "no
  // link".
  if (!id) {
    fields.reject("relation_environment_id", "select_an_environment");
    return std::nullopt;
  }
  auto company = db.query_one("SELECT enterprise_id FROM environments WHERE id = ?", {*id});
  // The target must exist, belong to the same company, and give the caller some role. All three
  // failures share one message, so the reply does not reveal whether an environment exists.
  if (!company || company->integer("enterprise_id") != company_id ||
      !effective_role(db, user_id, *id)) {
    fields.reject("relation_environment_id", "Ambiente não encontrado.");
    return std::nullopt;
  }
  return id;
}

// An absent `view_option` means BOTH. An invalid one is rejected but BOTH is still returned, so
// the caller keeps going until check() raises.
std::string read_view_option(BodyFields& fields) {
  const std::string option = fields.optional_text("view_option").value_or("BOTH");
  if (option != "BOTH" && option != "ONLY_CARD" && option != "ONLY_DETAIL") {
    fields.reject("view_option", "Use BOTH, ONLY_CARD ou ONLY_DETAIL.");
    return "BOTH";
  }
  return option;
}

struct OptionSent {
  std::string content;
  std::string color;
};

std::vector<OptionSent> read_options(BodyFields& fields) {
  std::vector<OptionSent> options;
  // No key or a null value means "no options", which is not an error.
  if (!present(fields, "options") || fields.raw()["options"].is_null())
    return options;
  const auto& sent = fields.raw()["options"];
  if (!sent.is_array() || sent.size() > kMaxOptions) {
    fields.reject("options", "Envie no máximo 500 opções.");
    return options;
  }
  for (const auto& option : sent) {
    // A non-object entry is read as an empty object, so it fails the required `content` like a
    // blank one.
    BodyFields one(option.is_object() ? option : json::object());
    std::string content = one.text("content", "all_options_must_have_values", kOptionRule);
    // option_color normalises the colour; a missing colour reaches it as an empty string.
    std::string color = option_color(one.optional_text("color", kOptionRule).value_or(""));
    if (one.has_error("content")) {
      // The first bad entry rejects the whole list under `options` and discards the options
      // already read.
      fields.reject("options", "all_options_must_have_values");
      return {};
    }
    options.push_back({std::move(content), std::move(color)});
  }
  return options;
}

void insert_option(db::Connection& db, int64_t field_id, const OptionSent& option,
                   const std::string& now) {
  db.insert(
      "INSERT INTO option_selects (input_card_id, content, color, created_at, updated_at) VALUES "
      "(?, ?, ?, ?, ?)",
      {field_id, option.content, option.color, now, now});
}

// The requester's socket id is passed along with the event, alongside the company and environment
// ids.
void publish_field(AppContext& context, const EnvironmentScope& scope, const std::string& event,
                   const json& field, const Request& request) {
  publish_input_card_event(context, scope.company_id, scope.id, event, field,
                           realtime::requester_socket_id(request));
}

Response list_fields(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // path_id throws with the given message when the path segment is missing or invalid.
  const int64_t environment_id = path_id(request, "environment_id", kEnvironmentNotFound);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::view);
  return Response::json({{"inputs", environment_fields_json(db, environment_id)}});
}

Response create_field(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  // The environment id is validated and raised on its own before any database work, because every
  // later check needs it.
  const int64_t environment_id = fields.integer("environment_id", "Informe o ambiente.");
  fields.check();
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  // Access is checked before the other body fields are validated, so a caller without
  // complete_access gets that error rather than validation errors.
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  const std::string name = read_name(fields, "name", "Informe o nome do campo.");
  const std::string type = read_type(fields);
  std::optional<int64_t> relation;
  // Relation and options are read only for their own type; sent values for other types are
  // ignored.
  if (type == "relation")
    relation = read_relation_environment(db, fields, caller.user.id, scope.company_id);
  const auto options = type == "select" ? read_options(fields) : std::vector<OptionSent>{};
  const int64_t sort = fields.optional_integer("sort").value_or(0);
  const int64_t hide = read_flag(fields, "hide").value_or(0);
  const std::string view_option = read_view_option(fields);
  // check_parent validates the body against this environment and company; its rules are defined
  // elsewhere.
  check_parent(fields, scope.id, scope.company_id);
  fields.check();
  const int64_t id = db.insert(
      "INSERT INTO input_cards (environment_id, enterprise_id, name, type, sort, hide, "
      "view_option, relation_environment_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?)",
      {scope.id, scope.company_id, name, type, sort, hide, view_option,
       relation ? db::Value(*relation) : db::Value(nullptr), now, now});
  // Options are inserted in the order sent, so their ascending ids keep that order in field_json.
  for (const auto& option : options)
    insert_option(db, id, option, now);
  // The record is read inside the transaction, and the event is sent only after commit, so
  // listeners never receive a field that could still roll back.
  json record = field_json(db, id);
  tx.commit();
  publish_field(context, scope, "input-card.created", record, request);
  return Response::json(201, {{"input", record}, {"message", "field_created_successfully"}});
}

// The values a type change would lose: their count, and nothing changed. Values it keeps are
// rewritten to the new type's form.
std::optional<int64_t> change_type(db::Connection& db, const FieldDefinition& field,
                                   const std::string& to, bool relation_changed) {
  // Changing the target environment of a relation field is treated like a lossy type change,
  // because linked items belong to the old target.
  const bool keeps = type_change_keeps_values(field.type, to) && !relation_changed;
  if (!keeps) {
    // Only rows that hold something are counted. Example: 3 rows with text and 2 rows with content
    // '' give 3, and the change is refused.
    const int64_t count =
        db.query_one(std::string("SELECT COUNT(*) AS n FROM content_inputs v WHERE "
                                 "v.input_card_id = ? AND ") +
                         kHoldsValue,
                     {field.id})
            ->integer("n");
    if (count > 0)
      return count;
    // Only empty rows are left: they have no place in the new type.
    db.execute("DELETE FROM content_inputs WHERE input_card_id = ?", {field.id});
    return std::nullopt;
  }
  // This is the one kept change that rewrites values; other kept changes leave the stored content
  // as it is.
  if (field.type == "date" && to == "datetime-local") {
    for (const auto& row : db.query(
             "SELECT id, content FROM content_inputs WHERE input_card_id = ? AND content NOT IN "
             "('', 'null')",
             {field.id})) {
      // A text no date form reads stays as it was: nothing is dropped.
      if (auto moment = field_datetime(row.text("content")))
        db.execute("UPDATE content_inputs SET content = ? WHERE id = ?",
                   {*moment, row.integer("id")});
    }
  }
  return std::nullopt;
}

Response update_field(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t field_id = path_id(request, "id", kFieldNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto [field, scope] =
      require_field(db, caller.user.id, field_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  std::optional<std::string> name;
  // Only keys present in the body change anything; an absent name keeps the stored one.
  if (present(fields, "name"))
    name = read_name(fields, "name", "Informe o nome do campo.");
  std::string type = field.type;
  if (present(fields, "type"))
    type = read_type(fields);
  std::optional<int64_t> relation = field.relation_environment_id;
  // The target is read again when the body sends one, or when the field becomes a relation without
  // one, because a relation field always needs a target. Otherwise the stored target is kept.
  if (type == "relation" && (present(fields, "relation_environment_id") || !relation))
    relation = read_relation_environment(db, fields, caller.user.id, scope.company_id);
  // Any type other than relation stores a NULL target, even if the field had one.
  if (type != "relation")
    relation = std::nullopt;
  check_parent(fields, scope.id, scope.company_id);
  fields.check();
  // Only a relation that stays a relation can count as "changed". A switch into or out of relation
  // is caught by the type comparison instead.
  const bool relation_changed =
      field.type == "relation" && type == "relation" && relation != field.relation_environment_id;
  if (type != field.type || relation_changed) {
    // A refused change returns 422 with the count before anything is updated, and the transaction
    // is never committed.
    if (auto lost = change_type(db, field, type, relation_changed)) {
      const std::string text =
          "O campo tem " + std::to_string(*lost) + " valores que a mudança apagaria.";
      return Response::json(422,
                            {{"message", text}, {"errors", {{"type", {text}}}}, {"count", *lost}});
    }
  }
  // Only name, type and target are updated here; sort, hide and view_option are untouched by this
  // handler.
  db.execute(
      "UPDATE input_cards SET name = ?, type = ?, relation_environment_id = ?, updated_at = ? "
      "WHERE id = ?",
      {name.value_or(field.name), type, relation ? db::Value(*relation) : db::Value(nullptr),
       db::now_timestamp(), field.id});
  json record = field_json(db, field.id);
  tx.commit();
  publish_field(context, scope, "input-card.updated", record, request);
  return Response::json({{"input", record}, {"message", "field_changed_successfully"}});
}

Response delete_field(AppContext& context, Request& request, const UploadStorage& uploads) {
  const auto caller = auth::authenticate(context, request);
  const int64_t field_id = path_id(request, "id", kFieldNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto [field, scope] =
      require_field(db, caller.user.id, field_id, EnvironmentRole::complete_access);
  // The record is captured before the rows go, so the deleted event carries the definition as it
  // was.
  json record = field_json(db, field.id);
  std::vector<std::string> keys;
  // Storage keys are collected before their rows are deleted; the delete removes the only
  // reference to them.
  for (const auto& row :
       db.query("SELECT storage_key FROM content_input_files WHERE input_card_id = ?", {field.id}))
    keys.push_back(row.text("storage_key"));
  // Rows that point at the field are removed first (files, values, subtask columns, options), then
  // the definition itself.
  db.execute("DELETE FROM content_input_files WHERE input_card_id = ?", {field.id});
  db.execute("DELETE FROM content_inputs WHERE input_card_id = ?", {field.id});
  db.execute("DELETE FROM subtask_input_columns WHERE input_card_id = ?", {field.id});
  db.execute("DELETE FROM option_selects WHERE input_card_id = ?", {field.id});
  db.execute("DELETE FROM input_cards WHERE id = ?", {field.id});
  // The keys are handed to `uploads` together with the connection, inside the transaction and
  // before commit.
  uploads.remove_after_commit(db, std::move(keys));
  tx.commit();
  publish_field(context, scope, "input-card.deleted", record, request);
  return Response::json({{"message", "field_deleted_successfully"}});
}

Response create_option(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  // The field id is raised alone before the transaction, just as create_field does with
  // environment_id.
  const int64_t field_id = fields.integer("input_card_id", "Informe o campo.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  const auto [field, scope] =
      require_field(db, caller.user.id, field_id, EnvironmentRole::complete_access);
  OptionSent option{fields.text("content", "all_options_must_have_values", kOptionRule),
                    option_color(fields.optional_text("color", kOptionRule).value_or(""))};
  // A type mismatch is reported under `input_card_id`, together with any content or colour error,
  // at the next check().
  if (field.type != "select")
    fields.reject("input_card_id", "Só campos de seleção têm opções.");
  fields.check();
  const int64_t count =
      db.query_one("SELECT COUNT(*) AS n FROM option_selects WHERE input_card_id = ?", {field.id})
          ->integer("n");
  // This fails once the field has 500 options; creation allows at most 500, so the cap holds from
  // both paths.
  if (count >= static_cast<int64_t>(kMaxOptions))
    throw http::unprocessable("O campo já tem 500 opções.",
                              {{"input_card_id", "Limite de opções."}});
  const std::string now = db::now_timestamp();
  insert_option(db, field.id, option, now);
  json record = field_json(db, field.id);
  tx.commit();
  publish_field(context, scope, "input-card.updated", record, request);
  return Response::json(201, {{"input", record}, {"message", "option_created_successfully"}});
}

// An option of a field of an environment where the caller holds "complete_access".
std::tuple<int64_t, FieldDefinition, EnvironmentScope> require_option(db::Connection& db,
                                                                      int64_t user_id,
                                                                      int64_t option_id) {
  auto row = db.query_one("SELECT input_card_id FROM option_selects WHERE id = ?", {option_id});
  if (!row)
    throw HttpError(404, kOptionNotFound);
  auto [field, scope] =
      require_field(db, user_id, row->integer("input_card_id"), EnvironmentRole::complete_access);
  // The option's own id is returned unchanged, so callers get the id, field and scope from one
  // lookup.
  return {option_id, std::move(field), std::move(scope)};
}

Response update_option(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t option_id = path_id(request, "id", kOptionNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto [id, field, scope] = require_option(db, caller.user.id, option_id);
  BodyFields fields(request.json_body());
  // Column names come only from the two literals below, never from the request, so joining them
  // into the SQL text is limited to "content" and "color".
  std::vector<std::pair<const char*, db::Value>> changes;
  if (present(fields, "content"))
    changes.emplace_back("content",
                         fields.text("content", "all_options_must_have_values", kOptionRule));
  if (present(fields, "color"))
    changes.emplace_back("color",
                         option_color(fields.optional_text("color", kOptionRule).value_or("")));
  fields.check();
  // Each change is its own UPDATE with its own timestamp; an empty body writes nothing.
  for (auto& [column, value] : changes)
    db.execute(
        "UPDATE option_selects SET " + std::string(column) + " = ?, updated_at = ? WHERE id = ?",
        {value, db::now_timestamp(), id});
  json record = field_json(db, field.id);
  tx.commit();
  // With no change there is no event, but the current record is still returned.
  if (!changes.empty())
    publish_field(context, scope, "input-card.updated", record, request);
  return Response::json({{"input", record}});
}

Response delete_option(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t option_id = path_id(request, "id", kOptionNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto [id, field, scope] = require_option(db, caller.user.id, option_id);
  // Values that chose this option are cleared before it is deleted, so no content_inputs row keeps
  // a dangling option id.
  db.execute("UPDATE content_inputs SET option_select_id = NULL WHERE option_select_id = ?", {id});
  db.execute("DELETE FROM option_selects WHERE id = ?", {id});
  json record = field_json(db, field.id);
  tx.commit();
  publish_field(context, scope, "input-card.updated", record, request);
  return Response::json({{"input", record}, {"message", "option_removed_successfully"}});
}

Response set_field_visibility(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t field_id = path_id(request, "id", kFieldNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto [field, scope] =
      require_field(db, caller.user.id, field_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  // Both values are always written. Omitting `hide` stores 0 and omitting `view_option` stores
  // BOTH, so a client must send both to keep the current ones.
  const auto hide = read_flag(fields, "hide");
  const std::string view_option = read_view_option(fields);
  fields.check();
  db.execute("UPDATE input_cards SET hide = ?, view_option = ?, updated_at = ? WHERE id = ?",
             {hide.value_or(0), view_option, db::now_timestamp(), field.id});
  json record = field_json(db, field.id);
  tx.commit();
  publish_field(context, scope, "input-card.updated", record, request);
  return Response::json({{"input", record}});
}

// The environment named by `environment_id` in the query (GET, DELETE) or the body.
int64_t environment_of(const Request& request, BodyFields* fields) {
  // Given the body, environment_id is validated and raised at once, so a missing environment is
  // reported before any other body field.
  if (fields) {
    const int64_t id = fields->integer("environment_id", "Informe o ambiente.");
    fields->check();
    return id;
  }
  auto id = http::parse_id(request.query("environment_id").value_or(""));
  if (!id)
    throw http::unprocessable("Informe o ambiente.", {{"environment_id", "Informe o ambiente."}});
  return *id;
}

json subtask_columns(db::Connection& db, int64_t environment_id) {
  json list = json::array();
  // Columns follow their fields' order (sort, then id). Each entry calls field_json separately, so
  // each column costs two more queries.
  for (const auto& row :
       db.query("SELECT s.input_card_id FROM subtask_input_columns s JOIN input_cards i ON i.id = "
                "s.input_card_id WHERE s.environment_id = ? ORDER BY i.sort, i.id",
                {environment_id})) {
    const int64_t field_id = row.integer("input_card_id");
    list.push_back({{"input_card_id", field_id}, {"input_card", field_json(db, field_id)}});
  }
  return list;
}

Response list_subtask_columns(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = environment_of(request, nullptr);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::view);
  return Response::json({{"showInputSubtask", subtask_columns(db, environment_id)}});
}

// A field of `environment_id` that may be a subtask column: never a "file" field.
int64_t column_field(db::Connection& db, int64_t environment_id, int64_t field_id) {
  auto field = find_field(db, field_id);
  // A wrong field, one from another environment, and a file field all give 422 under
  // `input_card_id`, not 404.
  if (!field || field->environment_id != environment_id || field->type == "file")
    throw http::unprocessable("Campo inválido.", {{"input_card_id", "Campo inválido."}});
  return field->id;
}

Response show_subtask_column(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t environment_id = environment_of(request, &fields);
  const int64_t field_sent = fields.integer("input_card_id", "Informe o campo.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  const int64_t field_id = column_field(db, scope.id, field_sent);
  // Showing a column that is already shown changes nothing, so each pair is stored once and
  // retries are harmless.
  if (!db.query_one("SELECT 1 FROM subtask_input_columns WHERE environment_id = ? AND "
                    "input_card_id = ?",
                    {scope.id, field_id}))
    db.execute(
        "INSERT INTO subtask_input_columns (environment_id, input_card_id, created_at) VALUES "
        "(?, ?, ?)",
        {scope.id, field_id, db::now_timestamp()});
  json list = subtask_columns(db, scope.id);
  tx.commit();
  return Response::json({{"showInputSubtask", list}});
}

Response hide_subtask_column(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = environment_of(request, nullptr);
  // Both ids come from the query string, because this is reached by DELETE.
  auto field_id = http::parse_id(request.query("input_card_id").value_or(""));
  if (!field_id)
    throw http::unprocessable("Informe o campo.", {{"input_card_id", "Informe o campo."}});
  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  // Deleting a pair that does not exist is not an error; the current list is returned either way.
  db.execute("DELETE FROM subtask_input_columns WHERE environment_id = ? AND input_card_id = ?",
             {scope.id, *field_id});
  json list = subtask_columns(db, scope.id);
  tx.commit();
  return Response::json({{"showInputSubtask", list}});
}

// The state is either {"ishidden": false, "id": null} or, for row 12, {"ishidden": true, "id":
// {"id": 12}}. The inner object carries the id that show_empty takes in its path.
json hidden_empty_state(db::Connection& db, int64_t environment_id) {
  auto row = db.query_one("SELECT id FROM environment_hidden_empty_inputs WHERE environment_id = ?",
                          {environment_id});
  if (!row)
    return {{"ishidden", false}, {"id", nullptr}};
  return {{"ishidden", true}, {"id", {{"id", row->integer("id")}}}};
}

Response read_hidden_empty(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = environment_of(request, nullptr);
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, environment_id, EnvironmentRole::view);
  return Response::json(hidden_empty_state(db, environment_id));
}

Response hide_empty(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t environment_id = environment_of(request, &fields);
  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  // The marker is inserted only when absent, so this handler keeps at most one row per
  // environment.
  if (!db.query_one("SELECT 1 FROM environment_hidden_empty_inputs WHERE environment_id = ?",
                    {scope.id}))
    db.insert(
        "INSERT INTO environment_hidden_empty_inputs (environment_id, created_at) VALUES (?, ?)",
        {scope.id, db::now_timestamp()});
  json state = hidden_empty_state(db, scope.id);
  tx.commit();
  state["message"] = "empty_fields_successfully_hidden";
  return Response::json(state);
}

Response show_empty(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // The path id names the marker row, not the environment. The environment comes from that row,
  // and an unknown row answers 404 with the environment message.
  const int64_t id = path_id(request, "id", kEnvironmentNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  auto row =
      db.query_one("SELECT environment_id FROM environment_hidden_empty_inputs WHERE id = ?", {id});
  if (!row)
    throw HttpError(404, kEnvironmentNotFound);
  const auto scope = require_environment(db, caller.user.id, row->integer("environment_id"),
                                         EnvironmentRole::complete_access);
  db.execute("DELETE FROM environment_hidden_empty_inputs WHERE id = ?", {id});
  // Read after the delete, so the reply normally reports ishidden false.
  json state = hidden_empty_state(db, scope.id);
  tx.commit();
  state["message"] = "empty_fields_successfully_activated";
  return Response::json(state);
}

}  // namespace

void register_field_routes(http::Router& router, AppContext& context,
                           std::shared_ptr<const UploadStorage> uploads) {
  // Handlers capture `context` by reference, so it must outlive the router.
  const auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/inputs/{environment_id}", bind(list_fields));
  router.post("/api/environment/input", bind(create_field));
  router.put("/api/environment/input/{id}", bind(update_field));
  // The delete route captures the `uploads` pointer by value, which keeps the storage alive as
  // long as the route.
  router.del("/api/environment/input/{id}", [&context, uploads](Request& request) {
    return delete_field(context, request, *uploads);
  });
  router.post("/api/option-select", bind(create_option));
  router.put("/api/option-select/{id}", bind(update_option));
  router.del("/api/option-select/{id}", bind(delete_option));
  router.post("/api/inputs/hidden-input/{id}", bind(set_field_visibility));
  router.get("/api/show-input-task", bind(list_subtask_columns));
  router.post("/api/show-input-task", bind(show_subtask_column));
  // Both DELETE paths run the same handler and read the same query parameters.
  router.del("/api/show-input-task", bind(hide_subtask_column));
  router.del("/api/show-input-task/delete", bind(hide_subtask_column));
  router.get("/api/hiddeninputnull", bind(read_hidden_empty));
  router.post("/api/hiddeninputnull", bind(hide_empty));
  router.del("/api/hiddeninputnull/{id}", bind(show_empty));
}

}  // namespace tovu::work
