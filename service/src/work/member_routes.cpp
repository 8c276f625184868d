/*
 * Serves an environment's explicit membership over HTTP: listing members, setting one person's
 * role, and removing a person or letting the caller leave. Each handler authenticates, opens a
 * transaction and checks the caller's role with require_environment. Write handlers commit first
 * and only then publish a permission-updated realtime event, tagged with the requester's socket
 * id. kMembers is the shared base query: it keeps only members whose user row is not soft-deleted
 * and who are still in the environment's company, and other queries append conditions after its
 * trailing "em.environment_id = ?". keep_an_owner runs before both writes so the environment is
 * never left without an owner.
 */
#include "work/member_routes.hpp"

#include "auth/session.hpp"
#include "core/company_member_routes.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/environment_access.hpp"
#include "work/work_events.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

// Explicit members who still belong to the environment's company; a member who left the
// company holds nothing here.
const std::string kMembers =
    std::string("SELECT em.role AS environment_role, ") + core::kMemberUserColumns +
    " FROM environment_members em JOIN environments e ON e.id = em.environment_id JOIN users u "
    "ON u.id = em.user_id AND u.deleted_at IS NULL JOIN enterprise_members m ON "
    "m.enterprise_id = e.enterprise_id AND m.user_id = em.user_id WHERE em.environment_id = ?";

// Builds one list entry from a kMembers row. The stored role is parsed and then named again, so
// the entry carries the name of the parsed role rather than the raw column text.
json member_entry(const db::Row& row) {
  json user = core::member_user(row);
  user.erase("role");  // the company role; the entry carries the environment's
  return {{"user", std::move(user)},
          {"role_environment", auth::environment_role_name(
                                   auth::parse_environment_role(row.text("environment_role")))}};
}

// Only the environment_members row counts. A user with no row gets nullopt, whatever other way
// they may reach the environment.
std::optional<EnvironmentRole> explicit_role(db::Connection& db, int64_t environment_id,
                                             int64_t user_id) {
  auto row =
      db.query_one("SELECT role FROM environment_members WHERE environment_id = ? AND user_id = ?",
                   {environment_id, user_id});
  if (!row)
    return std::nullopt;
  return auth::parse_environment_role(row->text("role"));
}

// True only when the user is in enterprise_members for this company and their user row has no
// deleted_at.
bool is_company_member(db::Connection& db, int64_t company_id, int64_t user_id) {
  return db
      .query_one(
          "SELECT 1 FROM enterprise_members m JOIN users u ON u.id = m.user_id AND u.deleted_at "
          "IS NULL WHERE m.enterprise_id = ? AND m.user_id = ?",
          {company_id, user_id})
      .has_value();
}

// The environment must keep an owner: taking the role from its only one is refused.
void keep_an_owner(db::Connection& db, int64_t environment_id, int64_t user_id) {
  // Only an explicit owner can be the last owner. Any other role, or no row at all, returns before
  // the count query runs.
  if (explicit_role(db, environment_id, user_id) != EnvironmentRole::owner)
    return;
  // The count goes through kMembers, so an owner who left the company or was soft-deleted does not
  // count. Example: owners A and B, where B has left the company; changing or removing A finds a
  // count of 0 and is refused.
  const auto other_owners = db.query_one(std::string("SELECT COUNT(*) AS count FROM (") + kMembers +
                                             " AND em.role = 'owner' AND em.user_id <> ?) owners",
                                         {environment_id, user_id});
  // COUNT(*) yields exactly one row even when nothing matches, so the optional always holds a
  // value here.
  if (other_owners->integer("count") == 0)
    throw http::unprocessable("O ambiente precisa de ao menos um dono.",
                              {{"user_id", "Passe o acesso de dono a outra pessoa antes."}});
}

// A path id that does not parse answers 404, with the same message as an environment the caller
// cannot reach.
Response list_members(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const auto id = http::parse_id(request.param("environment_id"));
  if (!id)
    throw HttpError(404, "Ambiente não encontrado.");
  auto& db = context.db();
  auto read = db.read_transaction();
  require_environment(db, caller.user.id, *id, EnvironmentRole::view);
  json members = json::array();
  // Orders members from owner down to view, with unknown roles last (ELSE 4). Within a role, names
  // sort case-insensitively and the id breaks ties, so the order stays stable.
  for (const auto& row :
       db.query(kMembers + " ORDER BY CASE em.role WHEN 'owner' THEN 0 WHEN 'complete_access' THEN "
                           "1 WHEN 'edit' THEN 2 WHEN 'comment' THEN 3 ELSE 4 END, LOWER(u.name), "
                           "u.id",
                {*id}))
    members.push_back(member_entry(row));
  return Response::json({{"permissions", members}});
}

Response set_member(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t environment_id = fields.integer("environment_id", "Informe o ambiente.");
  const int64_t user_id = fields.integer("user_id", "Informe a pessoa.");
  const std::string asked = fields.text("permission", "Informe o papel.");
  const auto role = auth::exact_environment_role(asked);
  // The unknown-role message is added only when the text field itself had no error. A missing
  // permission therefore reports one error, not two.
  if (!role && !fields.has_error("permission"))
    fields.reject("permission", "Use owner, complete_access, edit, comment ou view.");
  fields.check();

  auto& db = context.db();
  auto tx = db.transaction();
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::owner);
  if (!is_company_member(db, scope.company_id, user_id))
    throw http::unprocessable("A pessoa não é membro desta empresa.",
                              {{"user_id", "A pessoa não é membro desta empresa."}});
  // Making someone an owner cannot lose an owner, so the check runs only for other roles. Demoting
  // the sole owner to edit is refused.
  if (*role != EnvironmentRole::owner)
    keep_an_owner(db, environment_id, user_id);
  const std::string now = db::now_timestamp();
  // Upserts the row. A new member gets both timestamps; an existing one keeps created_at and
  // receives the new role and updated_at.
  db.execute(
      "INSERT INTO environment_members (environment_id, user_id, role, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (environment_id, user_id) DO UPDATE SET role = "
      "excluded.role, updated_at = excluded.updated_at",
      {environment_id, user_id, auth::environment_role_name(*role), now, now});
  // Reads the member back through kMembers, inside the same transaction, so the response carries
  // the joined user columns.
  const auto member = db.query_one(kMembers + " AND em.user_id = ?", {environment_id, user_id});
  tx.commit();
  // Publishing happens after the commit, so listeners are only told of a change that is already
  // stored.
  publish_permission_updated(context, scope.company_id, environment_id, user_id, role,
                             realtime::requester_socket_id(request));
  return Response::json(
      {{"message", "Permissão atualizada com sucesso."}, {"permission", member_entry(*member)}});
}

Response remove_member(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const int64_t environment_id = fields.integer("environment_id", "Informe o ambiente.");
  const int64_t user_id = fields.integer("user_id", "Informe a pessoa.");
  fields.check();
  // When the target is the caller, this is leaving, which only needs view below.
  const bool leaving = user_id == caller.user.id;

  auto& db = context.db();
  auto tx = db.transaction();
  // Anyone may leave; removing someone else is the owners'.
  const auto scope = require_environment(db, caller.user.id, environment_id,
                                         leaving ? EnvironmentRole::view : EnvironmentRole::owner);
  // A person with no explicit row answers 422, even if they reach the environment some other way.
  if (!explicit_role(db, environment_id, user_id))
    throw http::unprocessable("A pessoa não é membro deste ambiente.",
                              {{"user_id", "A pessoa não é membro deste ambiente."}});
  // This also applies when leaving: the sole owner cannot leave until they hand the owner role to
  // someone else.
  keep_an_owner(db, environment_id, user_id);
  db.execute("DELETE FROM environment_members WHERE environment_id = ? AND user_id = ?",
             {environment_id, user_id});
  // A public environment still reaches a company member, as "edit".
  const auto left_with = role_from(std::nullopt, scope.permission,
                                   is_company_member(db, scope.company_id, user_id), false);
  tx.commit();
  publish_permission_updated(context, scope.company_id, environment_id, user_id, left_with,
                             realtime::requester_socket_id(request));
  // role_environment is the role the person still holds after removal, or null when they hold
  // none.
  return Response::json(
      {{"message", leaving ? "Você saiu do ambiente." : "Membro removido do ambiente."},
       {"role_environment",
        left_with ? json(auth::environment_role_name(*left_with)) : json(nullptr)}});
}

}  // namespace

// bind wraps each handler so it receives the shared AppContext with the request.
void register_member_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/permission-environment/see-permissions/{environment_id}", bind(list_members));
  router.post("/api/permission-environment", bind(set_member));
  router.post("/api/permission-environment/delete", bind(remove_member));
}

}  // namespace tovu::work
