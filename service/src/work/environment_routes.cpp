/*
 * Serves the environment endpoints: lists by company or by minimum role, a lookup by uuid,
 * creation, partial update, icon and visibility changes, and moving to the trash. Write handlers
 * validate the body with BodyFields, whose rejections are gathered and are relied on to end the
 * request at fields.check() before anything is written. They check the caller's role with
 * require_environment inside the transaction and commit. Only after the commit do they build the
 * record with written() and publish realtime events, leaving out the requester's own socket. Read
 * handlers use a read transaction so a list sees one consistent state.
 */
#include "work/environment_routes.hpp"

#include <algorithm>
#include <regex>
#include <set>

#include "auth/crypto.hpp"
#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/environment_access.hpp"
#include "work/environment_record.hpp"
#include "work/work_events.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

// The all_view_id stored for every new environment.
constexpr int kKanbanView = 1;
constexpr http::TextRule kPhotoRule{2'048, false};
// Shorter searches, counted in code points, are dropped and the whole list is returned.
constexpr size_t kShortestSearch = 2;

// A malformed id answers 404 like a missing environment, so both look alike to the caller.
int64_t path_id(const Request& request, std::string_view name) {
  auto id = http::parse_id(request.param(name));
  if (!id)
    throw HttpError(404, "Ambiente não encontrado.");
  return *id;
}

// The company a list asks about: `enterprise_id` when given, else the scope header's.
int64_t listed_company(AppContext& context, const auth::Caller& caller, const Request& request) {
  // An explicit company must parse (else 422) and the caller must hold a role in it (else 403). An
  // empty value falls through to the scope header's company.
  if (auto asked = request.query("enterprise_id"); asked && !asked->empty()) {
    const auto id = http::parse_id(*asked);
    if (!id)
      throw http::unprocessable("Empresa inválida.", {{"enterprise_id", "Empresa inválida."}});
    if (!auth::company_role(context, caller.user.id, *id))
      throw HttpError(403, "Você não tem acesso a esta empresa.");
    return *id;
  }
  if (caller.company)
    return caller.company->id;
  throw http::unprocessable("Informe a empresa.", {{"enterprise_id", "Informe a empresa."}});
}

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is 0xC3 0xA9 and counts 1,
// "ab" counts 2.
size_t code_points(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string trimmed(std::string text) {
  // Bytes go through unsigned char because passing a negative char other than EOF to isspace is
  // undefined.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.back()))
    text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start]))
    ++start;
  return text.substr(start);
}

// True for a key that is present even with a null value. update_environment relies on this to tell
// "left out" from "cleared".
bool present(const BodyFields& fields, const char* name) {
  return fields.raw().is_object() && fields.raw().contains(name);
}

// "public" or "private". Anything else is refused, so that nothing is stored; `fallback` stands
// for a missing value.
std::string read_visibility(BodyFields& fields, const char* fallback) {
  // A missing key and null are treated alike. A null `fallback` makes the value required.
  if (!present(fields, "permission") || fields.raw()["permission"].is_null()) {
    if (fallback != nullptr)
      return fallback;
    fields.reject("permission", "Informe a visibilidade.");
    return {};
  }
  const json& value = fields.raw()["permission"];
  if (value.is_string()) {
    // Trimmed and lowercased first, so " Public " is stored as "public". A non-string such as 1 is
    // refused.
    std::string text = trimmed(value.get<std::string>());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (text == "public" || text == "private")
      return text;
  }
  fields.reject("permission", "A visibilidade deve ser \"public\" ou \"private\".");
  return {};
}

// A hex colour, or "" for none (null or empty).
std::string read_color(BodyFields& fields, const char* name) {
  // A '#' and then 3, 6 or 8 hex digits: "#abc" and "#aabbcc80" pass, "#abcd" is rejected. Empty
  // means no colour.
  static const std::regex hex("^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$");
  const std::string color = fields.optional_text(name, http::TextRule{16}).value_or("");
  if (!color.empty() && !std::regex_match(color, hex))
    fields.reject(name, "Cor inválida.");
  return color;
}

// An emoji, or the address of an image (any value with a "/"): web or service-relative only.
std::string read_photo(BodyFields& fields, const char* name) {
  const std::string photo = fields.optional_text(name, kPhotoRule).value_or("");
  const bool address = photo.find('/') != std::string::npos;
  if (address && !photo.starts_with("https://") && !photo.starts_with("http://") &&
      !photo.starts_with("/"))
    fields.reject(name, "Endereço de imagem inválido.");
  return photo;
}

// A folder of the company, for filing an environment; else the field is rejected.
void check_folder(db::Connection& db, BodyFields& fields, int64_t folder_id, int64_t company_id) {
  // Only records a rejection; the request ends at the caller's next fields.check().
  if (!db.query_one("SELECT 1 FROM work_folders WHERE id = ? AND enterprise_id = ?",
                    {folder_id, company_id}))
    fields.reject("folder_id", "A pasta não pertence a esta empresa.");
}

// The record as its reader sees it, and the one shared on channels.
struct Written {
  // `record` carries the writer's own role fields; `news` holds the copy without them.
  json record;
  EnvironmentNews news;
};

Written written(db::Connection& db, int64_t viewer, int64_t environment_id) {
  // Read after the commit; the dereference relies on the environment having just been created or
  // checked.
  json record = *environment_record(db, viewer, environment_id);
  // The shared copy drops user_permission and can_manage so channel readers do not receive the
  // writer's role.
  json shared = record;
  shared.erase("user_permission");
  shared.erase("can_manage");
  return {record,
          {record["enterprise_id"].get<int64_t>(), environment_id,
           record["permission"] == "private", std::move(shared)}};
}

Response list_user_environments(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  auto& db = context.db();
  auto read = db.read_transaction();
  const int64_t company_id = listed_company(context, caller, request);
  // Trimmed before validation. A one-character search is then cleared and the full list returned.
  std::string search = trimmed(request.query("search").value_or(""));
  if (auto fault = http::text_rule_fault(search, http::text_rule::kLine, "search"))
    throw http::unprocessable(*fault, {{"search", *fault}});
  if (code_points(search) < kShortestSearch)
    search.clear();
  return Response::json(
      {{"environments", visible_environment_records(db, caller.user.id, company_id, search)}});
}

Response environments_by_permission(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const std::string asked = request.query("min_permission").value_or("");
  // Missing means view, the lowest role. exact_environment_role must recognise the name, else 422.
  const auto minimum = asked.empty() ? EnvironmentRole::view : auth::exact_environment_role(asked);
  if (!minimum)
    throw http::unprocessable("Permissão inválida.",
                              {{"min_permission",
                                "Use owner, complete_access, edit, comment ou "
                                "view."}});
  auto& db = context.db();
  auto read = db.read_transaction();
  std::vector<int64_t> companies;
  // An enterprise_id query (even empty) or a scope header picks one company through
  // listed_company. Otherwise every live company the caller belongs to is listed.
  if (request.query("enterprise_id") || caller.company) {
    companies.push_back(listed_company(context, caller, request));
  } else {
    for (const auto& row :
         db.query("SELECT m.enterprise_id FROM enterprise_members m JOIN enterprises c ON c.id = "
                  "m.enterprise_id WHERE m.user_id = ? AND c.deleted_at IS NULL",
                  {caller.user.id}))
      companies.push_back(row.integer("enterprise_id"));
  }
  json environments = json::array();
  for (int64_t company_id : companies) {
    for (auto& record : visible_environment_records(db, caller.user.id, company_id)) {
      // The records carry a role because a viewer is given; null roles are skipped.
      const auto& role = record["user_permission"]["role_environment"];
      if (role.is_string() &&
          auth::at_least(auth::parse_environment_role(role.get<std::string>()), *minimum))
        environments.push_back(std::move(record));
    }
  }
  return Response::json({{"environments", environments}});
}

Response environment_by_uuid(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  auto& db = context.db();
  auto read = db.read_transaction();
  const auto scope =
      require_environment_by_uuid(db, caller.user.id, request.param("uuid"), EnvironmentRole::view);
  json record = *environment_record(db, caller.user.id, scope.id);
  // Copied out because `record` is moved into the response; the breadcrumb is sent both inside it
  // and beside it.
  json breadcrumb = record["breadcrumb"];
  return Response::json({{"environment", std::move(record)}, {"breadcrumb", breadcrumb}});
}

Response create_environment(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string name = trimmed(fields.text("name", "O nome do ambiente é obrigatório."));
  const std::string permission = read_visibility(fields, "public");
  const std::string photo = read_photo(fields, "photo");
  const std::string color = read_color(fields, "color");
  const bool lead = fields.optional_bool("lead").value_or(true);
  const auto folder_id = fields.optional_integer("folder_id");
  const auto old_id = fields.optional_integer("old_environment_id");
  auto company_id = fields.optional_integer("enterprise_id");
  if (!company_id && caller.company)
    company_id = caller.company->id;
  // has_error keeps a second message off a field that was already rejected.
  if (!company_id && !fields.has_error("enterprise_id"))
    fields.reject("enterprise_id", "Informe a empresa.");
  fields.check();
  // Checked before the transaction, against the body's company or the header's.
  if (!auth::company_role(context, caller.user.id, *company_id))
    throw HttpError(403, "Você não tem acesso a esta empresa.");

  auto& db = context.db();
  const std::string now = db::now_timestamp();
  auto tx = db.transaction();
  std::vector<int64_t> replaced_access;
  if (old_id) {
    // Replacing the company's last environment: only its owner may retire it.
    const auto old = require_environment(db, caller.user.id, *old_id, EnvironmentRole::owner);
    if (old.company_id != *company_id)
      fields.reject("old_environment_id", "O ambiente substituído é de outra empresa.");
  }
  if (folder_id)
    check_folder(db, fields, *folder_id, *company_id);
  fields.check();

  const int64_t id = db.insert(
      "INSERT INTO environments (uuid, enterprise_id, folder_id, name, photo, color, permission, "
      "lead, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {auth::random_uuid(), *company_id, folder_id ? db::Value(*folder_id) : db::Value(nullptr),
       name, photo, color, permission, int64_t{lead ? 1 : 0}, caller.user.id, now, now});
  // The creator becomes the explicit owner, so they keep access even to a private environment.
  db.execute(
      "INSERT INTO environment_members (environment_id, user_id, role, created_at, updated_at) "
      "VALUES (?, ?, 'owner', ?, ?)",
      {id, caller.user.id, now, now});
  db.execute(
      "INSERT INTO environment_views (environment_id, all_view_id, created_by, created_at) VALUES "
      "(?, ?, ?, ?)",
      {id, int64_t{kKanbanView}, caller.user.id, now});
  if (old_id) {
    // Read before the trashing, because users_with_access covers only live environments.
    replaced_access = users_with_access(db, *old_id);
    db.execute("UPDATE environments SET deleted_at = ?, updated_at = ? WHERE id = ?",
               {now, now, *old_id});
  }
  tx.commit();

  const auto result = written(db, caller.user.id, id);
  const std::string except = realtime::requester_socket_id(request);
  // Created is published first, then the replaced environment's removal and its users' loss of
  // access.
  publish_environment_created(context, result.news, except);
  if (old_id) {
    publish_environment_deleted(context, *company_id, *old_id, except);
    publish_access_lost(context, *company_id, *old_id, replaced_access, true, except);
  }
  return Response::json(201, {{"environment", result.record}});
}

// The ids of a JSON list (numbers or digit strings); nothing when it is not one.
std::optional<std::vector<int64_t>> id_list(const json& value) {
  // Positive integers or digit strings parsed by parse_id; any other item refuses the whole list.
  // Repeats are dropped, keeping first positions: [3, "3", 5] gives [3, 5], while [3, -1] gives
  // nothing.
  if (!value.is_array())
    return std::nullopt;
  std::vector<int64_t> ids;
  for (const auto& item : value) {
    std::optional<int64_t> id;
    if (item.is_number_integer() && item.get<int64_t>() > 0)
      id = item.get<int64_t>();
    else if (item.is_string())
      id = http::parse_id(item.get<std::string>());
    if (!id)
      return std::nullopt;
    if (std::find(ids.begin(), ids.end(), *id) == ids.end())
      ids.push_back(*id);
  }
  return ids;
}

// Needs complete_access. A request that changes nothing runs no UPDATE and publishes nothing, but
// still returns the record.
Response update_environment(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t id = path_id(request, "id");
  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope = require_environment(db, caller.user.id, id, EnvironmentRole::complete_access);

  // Only the keys present change: the dialog sends name, icon and folder, the WhatsApp settings
  // send their two.
  BodyFields fields(request.json_body());
  std::vector<std::pair<const char*, db::Value>> changes;
  if (present(fields, "name"))
    changes.emplace_back("name", trimmed(fields.text("name", "O nome do ambiente é obrigatório.")));
  if (present(fields, "photo"))
    changes.emplace_back("photo", read_photo(fields, "photo"));
  if (present(fields, "color"))
    changes.emplace_back("color", read_color(fields, "color"));
  if (present(fields, "lead"))
    changes.emplace_back("lead", int64_t{fields.optional_bool("lead").value_or(true) ? 1 : 0});
  if (present(fields, "folder_id")) {
    const auto folder_id = fields.optional_integer("folder_id");
    // A null folder_id files the environment at the root and skips the company check.
    if (folder_id)
      check_folder(db, fields, *folder_id, scope.company_id);
    changes.emplace_back("folder_id", folder_id ? db::Value(*folder_id) : db::Value(nullptr));
  }
  if (present(fields, "enterprise_id")) {
    const auto company_id = fields.optional_integer("enterprise_id");
    // The company may be sent only with its current value.
    if (company_id && *company_id != scope.company_id)
      fields.reject("enterprise_id", "O ambiente não pode mudar de empresa.");
  }
  if (present(fields, "wp_distribution_type")) {
    const auto type = fields.optional_text("wp_distribution_type");
    changes.emplace_back("wp_distribution_type", type ? db::Value(*type) : db::Value(nullptr));
  }
  if (present(fields, "wp_selected_users")) {
    const json& raw = fields.raw()["wp_selected_users"];
    // null clears the list to []. Every chosen person must hold a role in the environment at this
    // moment.
    auto users = raw.is_null() ? std::vector<int64_t>() : id_list(raw);
    if (!users) {
      fields.reject("wp_selected_users", "Informe uma lista de pessoas.");
    } else {
      const auto allowed = users_with_access(db, id);
      const std::set<int64_t> members(allowed.begin(), allowed.end());
      if (std::any_of(users->begin(), users->end(),
                      [&](int64_t user) { return !members.contains(user); }))
        fields.reject("wp_selected_users", "Só membros do ambiente recebem conversas.");
      // Stored as JSON text, the form selected_users and the writer parse back.
      changes.emplace_back("wp_selected_users", json(*users).dump());
    }
  }
  fields.check();

  if (!changes.empty()) {
    // Column names come from the fixed list above; every value is bound.
    std::string sql = "UPDATE environments SET updated_at = ?";
    std::vector<db::Value> params = {db::now_timestamp()};
    for (auto& [column, value] : changes) {
      sql += std::string(", ") + column + " = ?";
      params.push_back(std::move(value));
    }
    sql += " WHERE id = ?";
    params.emplace_back(id);
    db.execute(sql, params);
  }
  tx.commit();
  const auto result = written(db, caller.user.id, id);
  if (!changes.empty())
    publish_environment_updated(context, result.news, realtime::requester_socket_id(request));
  return Response::json({{"environment", result.record}});
}

// Both colour and photo are always written: a missing one is stored as "", clearing it. Needs
// complete_access and always publishes an update.
Response update_icon(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t id = fields.integer("id", "Informe o ambiente.");
  const std::string color = read_color(fields, "color");
  const std::string photo = read_photo(fields, "photo");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  require_environment(db, caller.user.id, id, EnvironmentRole::complete_access);
  db.execute("UPDATE environments SET color = ?, photo = ?, updated_at = ? WHERE id = ?",
             {color, photo, db::now_timestamp(), id});
  tx.commit();
  const auto result = written(db, caller.user.id, id);
  publish_environment_updated(context, result.news, realtime::requester_socket_id(request));
  return Response::json({{"environment", result.record}});
}

Response update_visibility(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t id = fields.integer("environment_id", "Informe o ambiente.");
  // nullptr makes the visibility required here.
  const std::string permission = read_visibility(fields, nullptr);
  const auto only_member = fields.optional_integer("only_member");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // Only the owner may change visibility.
  const auto scope = require_environment(db, caller.user.id, id, EnvironmentRole::owner);
  // Made private, the company's members without a role of their own lose it.
  std::vector<int64_t> losing;
  // Read before the UPDATE. Only a public-to-private change takes access away; other changes leave
  // everyone's access as it was.
  if (scope.permission == "public" && permission == "private")
    losing = implicit_members(db, id);
  db.execute(
      "UPDATE environments SET permission = ?, only_member = COALESCE(?, only_member), "
      "updated_at = ? WHERE id = ?",
      {permission, only_member ? db::Value(*only_member) : db::Value(nullptr), db::now_timestamp(),
       id});
  tx.commit();
  const auto result = written(db, caller.user.id, id);
  const std::string except = realtime::requester_socket_id(request);
  // Those who lost access hear it before the new record goes to the environment's channel.
  if (!losing.empty())
    publish_access_lost(context, scope.company_id, id, losing, false, except);
  publish_environment_updated(context, result.news, except);
  return Response::json({{"environment", result.record}});
}

// Owner only. The company's last live environment cannot be trashed, and the refusal carries the
// code "last_environment".
Response delete_environment(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t id = path_id(request, "id");
  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope = require_environment(db, caller.user.id, id, EnvironmentRole::owner);
  const auto others = db.query_one(
      "SELECT COUNT(*) AS count FROM environments WHERE enterprise_id = ? AND deleted_at IS NULL "
      "AND id <> ?",
      {scope.company_id, id});
  // COUNT(*) always returns a row, so `others` is set.
  if (others->integer("count") == 0)
    throw HttpError(403, "O último ambiente da empresa não pode ser excluído.", "last_environment");
  // Read before deleted_at is set, because users_with_access covers only live environments.
  const auto losing = users_with_access(db, id);
  const std::string now = db::now_timestamp();
  db.execute("UPDATE environments SET deleted_at = ?, updated_at = ? WHERE id = ?", {now, now, id});
  tx.commit();
  const std::string except = realtime::requester_socket_id(request);
  publish_environment_deleted(context, scope.company_id, id, except);
  publish_access_lost(context, scope.company_id, id, losing, true, except);
  return Response::json({{"message", "Ambiente movido para a lixeira."}, {"environment_id", id}});
}

}  // namespace

void register_environment_routes(http::Router& router, AppContext& context) {
  // Each handler is wrapped so it receives the shared AppContext with its request.
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/environment/user", bind(list_user_environments));
  router.get("/api/environments/by-permission", bind(environments_by_permission));
  router.get("/api/environment/{uuid}/uuid", bind(environment_by_uuid));
  router.post("/api/environment", bind(create_environment));
  router.put("/api/environment/color/emoji", bind(update_icon));
  router.put("/api/environment/{id}", bind(update_environment));
  router.del("/api/environment/{id}", bind(delete_environment));
  router.post("/api/environment/update-permission", bind(update_visibility));
}

}  // namespace tovu::work
