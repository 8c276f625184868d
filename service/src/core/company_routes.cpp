/*
 * Serves the caller's companies: details, the list, switching, creating, and the remembered last
 * company that the home chooser reads. Every company read goes through kMemberCompanies, so a
 * company appears only while the caller is a member and it is not deleted.
 * users.current_enterprise_id holds the active company. user_enterprise_state holds the last
 * reported company plus a pending invitation, which last_company reports once and then clears.
 * Every handler starts with auth::authenticate.
 */
#include "core/company_routes.hpp"

#include <algorithm>

#include "auth/crypto.hpp"
#include "auth/session.hpp"
#include "core/user_record.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"

namespace tovu::core {

using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

// Callers append further AND conditions and then any ordering; the first bound parameter is always
// the user id. The users join only supplies that member's current_enterprise_id.
const std::string kMemberCompanies =
    std::string("SELECT ") + kCompanyColumns +
    ", m.role, u.current_enterprise_id FROM enterprises e JOIN enterprise_members m ON "
    "m.enterprise_id = e.id JOIN users u ON u.id = m.user_id WHERE m.user_id = ? AND "
    "e.deleted_at IS NULL";

json member_company(const db::Row& row) {
  // Each row passes the member's current company id to company_record along with the company
  // columns.
  json record = company_record(row, row.optional_integer("current_enterprise_id"));
  record["role"] = row.text("role");
  return record;
}

std::optional<int64_t> current_company(db::Connection& db, int64_t user_id) {
  auto row = db.query_one("SELECT current_enterprise_id FROM users WHERE id = ?", {user_id});
  return row ? row->optional_integer("current_enterprise_id") : std::nullopt;
}

std::optional<json> member_company_by_uuid(db::Connection& db, int64_t user_id,
                                           const std::string& uuid) {
  auto row = db.query_one(kMemberCompanies + " AND e.uuid = ?", {user_id, uuid});
  if (!row)
    return std::nullopt;
  return member_company(*row);
}

std::vector<json> member_companies(db::Connection& db, int64_t user_id) {
  std::vector<json> companies;
  for (const auto& row : db.query(kMemberCompanies + " ORDER BY e.name, e.id", {user_id})) {
    companies.push_back(member_company(row));
  }
  return companies;
}

// A company the caller could move to after losing another: the current one, else any.
std::optional<json> suggested_company(db::Connection& db, int64_t user_id,
                                      const std::string& excluded_uuid) {
  // Example: for a member of A, B and C with B current and A excluded, A is skipped and B returns
  // at once. If no current company is among them, the first in name order is returned.
  std::optional<json> first;
  const auto current = current_company(db, user_id);
  for (auto& company : member_companies(db, user_id)) {
    if (company["uuid"] == excluded_uuid)
      continue;
    if (current && company["id"] == *current)
      return company;
    if (!first)
      first = company;
  }
  return first;
}

void remember_last_company(db::Connection& db, int64_t user_id, int64_t company_id) {
  // Upsert: there is one state row per user, and only last_enterprise_id and updated_at are
  // replaced, so a pending invitation survives.
  db.execute(
      "INSERT INTO user_enterprise_state (user_id, last_enterprise_id, updated_at) VALUES (?, ?, "
      "?) ON CONFLICT (user_id) DO UPDATE SET last_enterprise_id = excluded.last_enterprise_id, "
      "updated_at = excluded.updated_at",
      {user_id, company_id, db::now_timestamp()});
}

void require_self(const auth::CurrentUser& caller, const std::string& id_text) {
  // The id is compared as text, so a padded "07" for user 7 is refused.
  if (id_text != std::to_string(caller.id))
    throw HttpError(403, "Você só pode consultar os seus próprios dados.");
}

Response company_details(AppContext& context, Request& request) {
  auto read = context.db().read_transaction();
  const auto caller = auth::authenticate(context, request);
  auto company = member_company_by_uuid(context.db(), caller.user.id, request.param("uuid"));
  // 403 tells a non-member that the company exists; 404 covers unknown and deleted uuids.
  if (!company) {
    auto exists = context.db().query_one(
        "SELECT 1 FROM enterprises WHERE uuid = ? AND deleted_at IS NULL", {request.param("uuid")});
    if (exists)
      throw HttpError(403, "Você não tem acesso a esta empresa.");
    throw HttpError(404, "Empresa não encontrada.");
  }
  return Response::json({{"enterprise", *company}});
}

Response switch_company(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t company_id = fields.integer("enterprise_id", "A empresa é obrigatória.");
  fields.check();
  // Membership is checked before the transaction opens. The current-company update and the
  // remembered last company then commit together.
  if (!auth::company_role(context, caller.user.id, company_id))
    throw HttpError(403, "Você não tem acesso a esta empresa.");
  auto& db = context.db();
  const auto now = db::now_timestamp();
  auto tx = db.transaction();
  db.execute("UPDATE users SET current_enterprise_id = ?, updated_at = ? WHERE id = ?",
             {company_id, now, caller.user.id});
  remember_last_company(db, caller.user.id, company_id);
  tx.commit();
  return Response::json({{"message", "ok"}, {"current_enterprise", company_id}});
}

Response report_last_company(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string uuid = fields.text("enterprise_uuid", "A empresa é obrigatória.");
  fields.check();
  auto& db = context.db();
  auto company = member_company_by_uuid(db, caller.user.id, uuid);
  // A lost membership answers 403 access_removed with another suggested company, or null when none
  // remains.
  if (!company) {
    auto suggestion = suggested_company(db, caller.user.id, uuid);
    throw HttpError(403, "Você não tem mais acesso a esta empresa.", "access_removed", nullptr,
                    {{"suggested_enterprise", suggestion ? *suggestion : json(nullptr)}});
  }
  remember_last_company(db, caller.user.id, company->at("id").get<int64_t>());
  return Response::json({{"message", "ok"}});
}

// The last company with the facts the home chooser reads; an accepted invitation is reported once.
Response last_company(AppContext& context, Request& request, bool verify_currents) {
  const auto caller = auth::authenticate(context, request);
  auto& db = context.db();
  // Only the GET route may answer directly for an asked uuid. That path neither reads nor clears
  // the pending invitation.
  if (!verify_currents) {
    if (auto asked = request.query("enterprise_uuid"); asked && !asked->empty()) {
      auto company = member_company_by_uuid(db, caller.user.id, *asked);
      if (!company)
        throw HttpError(404, "Empresa não encontrada.");
      return Response::json(
          {{"enterprise", *company}, {"last_enterprise_uuid", (*company)["uuid"]}});
    }
  }
  auto tx = db.transaction();
  auto state = db.query_one(
      "SELECT last_enterprise_id, pending_invite_enterprise_id FROM user_enterprise_state WHERE "
      "user_id = ?",
      {caller.user.id});
  std::optional<json> company;
  std::optional<json> invited;
  const auto companies = member_companies(db, caller.user.id);
  // find searches only current memberships, so a remembered or invited company the user has since
  // left, or that was deleted, counts as absent.
  auto find = [&](std::optional<int64_t> id) -> std::optional<json> {
    if (!id)
      return std::nullopt;
    for (const auto& c : companies) {
      if (c["id"] == *id)
        return c;
    }
    return std::nullopt;
  };
  if (state) {
    company = find(state->optional_integer("last_enterprise_id"));
    invited = find(state->optional_integer("pending_invite_enterprise_id"));
    // Only the GET route clears the pending invitation. verify-currents neither reports nor clears
    // it, so the next GET still sees it.
    if (invited && !verify_currents)
      db.execute(
          "UPDATE user_enterprise_state SET pending_invite_enterprise_id = NULL WHERE user_id = ?",
          {caller.user.id});
  }
  // When there is no state row, or its last company is no longer a membership, the user's current
  // company is used if it still is one.
  if (!company)
    company = find(current_company(db, caller.user.id));
  tx.commit();
  // user_record runs after commit, outside the transaction.
  json body = {{"user", *user_record(db, caller.user.id)},
               {"enterprise", company ? *company : json(nullptr)},
               {"last_enterprise_uuid", company ? (*company)["uuid"] : json(nullptr)},
               {"current_enterprise", company ? (*company)["id"] : json(nullptr)},
               {"invite_accepted", invited.has_value() && !verify_currents}};
  if (invited && !verify_currents)
    body["invited_enterprise"] = *invited;
  return Response::json(body);
}

Response get_last_company(AppContext& context, Request& request) {
  return last_company(context, request, false);
}

Response verify_currents(AppContext& context, Request& request) {
  return last_company(context, request, true);
}

Response user_companies(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // user_id is optional, but when given it must be the caller's own. The list returned is always
  // the caller's.
  if (auto asked = request.query("user_id"); asked && !asked->empty())
    require_self(caller.user, *asked);
  return Response::json({{"enterprises", member_companies(context.db(), caller.user.id)}});
}

Response access_list(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  require_self(caller.user, request.param("user_id"));
  json pivot = json::array();
  // Each pivot entry repeats the company's id and role beside the full company record.
  for (auto& company : member_companies(context.db(), caller.user.id)) {
    pivot.push_back(
        {{"enterprise_id", company["id"]}, {"role", company["role"]}, {"enterprise", company}});
  }
  return Response::json({{"enterprise_pivot", pivot}});
}

Response create_company(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  std::string name = fields.text("name", "O nome da empresa é obrigatório.");
  const auto description = fields.optional_text("description", http::text_rule::kParagraph);
  const auto photo = fields.optional_text("photo", http::TextRule{2'048});
  // size() counts bytes, so names with accented letters reach 120 with fewer characters.
  if (name.size() > 120)
    fields.reject("name", "O nome deve ter no máximo 120 caracteres.");
  json links = fields.raw().value("links", json::array());
  // links may be an array or a string. A string passes this check, but only an array is stored;
  // anything else is saved as an empty array.
  if (!links.is_array() && !links.is_string())
    fields.reject("links", "Links inválidos.");
  fields.check();
  auto& db = context.db();
  const auto now = db::now_timestamp();
  auto tx = db.transaction();
  // The creator is the acting user, whatever `user_id` the body names.
  const int64_t id = db.insert(
      "INSERT INTO enterprises (uuid, name, description, photo, links, created_by, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {auth::random_uuid(), name, description ? db::Value(*description) : db::Value(nullptr),
       photo && !photo->empty() ? db::Value(*photo) : db::Value(nullptr),
       links.is_array() ? links.dump() : json::array().dump(), caller.user.id, now, now});
  // The creator becomes owner. COALESCE makes the new company current only for a user who has no
  // current company yet.
  db.execute(
      "INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) VALUES (?, ?, "
      "'owner', ?)",
      {id, caller.user.id, now});
  db.execute(
      "UPDATE users SET current_enterprise_id = COALESCE(current_enterprise_id, ?) WHERE id = ?",
      {id, caller.user.id});
  // The new company is read back through kMemberCompanies inside the transaction. The response
  // carries it both at the top level and under "enterprise".
  json record =
      member_company(*db.query_one(kMemberCompanies + " AND e.id = ?", {caller.user.id, id}));
  tx.commit();
  json body = record;
  body["enterprise"] = record;
  return Response::json(201, body);
}

}  // namespace

void register_company_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/enterprise/{uuid}/uuid", bind(company_details));
  router.post("/api/enterprise", bind(create_company));
  router.get("/api/enterprise/user", bind(user_companies));
  router.get("/api/user/access/enterprise/{user_id}", bind(access_list));
  router.post("/api/users/switch-enterprise", bind(switch_company));
  router.post("/api/users/last-enterprise", bind(report_last_company));
  router.get("/api/users/last-enterprise", bind(get_last_company));
  router.get("/api/users/verify-currents", bind(verify_currents));
}

}  // namespace tovu::core
