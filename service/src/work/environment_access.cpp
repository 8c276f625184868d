/*
 * Decides a user's role in an environment and lists the users who can reach it. load_scope runs
 * one query that joins the environment, its live company, and the user's company and environment
 * memberships, with the user's id filling both user placeholders. require turns the result into
 * 404 when the environment is missing, trashed or outside the user's companies, and into 403 when
 * there is no role or the role is below the one needed. role_from holds the rule itself: an
 * explicit membership role wins, a public environment gives edit, and anything else gives no role.
 */
#include "work/environment_access.hpp"

#include "http/http_error.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;

// One row per environment: its state, the caller's company role and explicit role.
constexpr const char* kScopeQuery =
    "SELECT e.id, e.uuid, e.enterprise_id, e.permission, e.deleted_at, m.role AS company_role, "
    "em.role AS environment_role FROM environments e JOIN enterprises c ON c.id = e.enterprise_id "
    "AND c.deleted_at IS NULL LEFT JOIN enterprise_members m ON m.enterprise_id = e.enterprise_id "
    "AND m.user_id = ? LEFT JOIN environment_members em ON em.environment_id = e.id AND "
    "em.user_id = ? WHERE ";

struct ScopeRow {
  EnvironmentScope scope;
  std::optional<EnvironmentRole> role;  // none: no access at all
  bool reachable = false;               // exists, not trashed, in one of the caller's companies
};

std::optional<ScopeRow> load_scope(db::Connection& db, int64_t user_id, const std::string& where,
                                   const db::Value& key) {
  // where is appended to the shared query text, so key is the third bound value; a trashed company
  // removes the row, and the answer is then empty.
  auto row = db.query_one(std::string(kScopeQuery) + where, {user_id, user_id, key});
  if (!row)
    return std::nullopt;
  ScopeRow out;
  out.scope.id = row->integer("id");
  out.scope.uuid = row->text("uuid");
  out.scope.company_id = row->integer("enterprise_id");
  out.scope.permission = row->text("permission");
  out.scope.company_role = row->text("company_role");
  // A null company_role means the user is not a member of the company.
  out.reachable = row->is_null("deleted_at") && !row->is_null("company_role");
  if (!out.reachable)
    return out;
  // company_member is passed as true and trashed as false because reachable has already checked
  // both.
  out.role = role_from(row->optional_text("environment_role"), out.scope.permission, true, false);
  if (out.role)
    out.scope.role = *out.role;
  return out;
}

EnvironmentScope require(std::optional<ScopeRow> found, EnvironmentRole needed) {
  if (!found || !found->reachable)
    throw http::HttpError(404, "Ambiente não encontrado.");
  if (!found->role || !auth::at_least(*found->role, needed))
    throw http::HttpError(403, "Você não tem permissão para esta ação neste ambiente.");
  return found->scope;
}

}  // namespace

std::optional<EnvironmentRole> role_from(const std::optional<std::string>& explicit_role,
                                         const std::string& permission, bool company_member,
                                         bool trashed) {
  // A non-member or a trashed environment gets no role, even if an explicit role exists.
  if (!company_member || trashed)
    return std::nullopt;
  if (explicit_role)
    return auth::parse_environment_role(*explicit_role);
  // In a public environment every company member without an explicit role gets edit; in any other
  // environment such a member gets nothing.
  if (permission == "public")
    return EnvironmentRole::edit;
  return std::nullopt;
}

std::optional<EnvironmentRole> effective_role(db::Connection& db, int64_t user_id,
                                              int64_t environment_id) {
  // Unreachable results carry no role, so every failing case gives nullopt here rather than an
  // error.
  auto found = load_scope(db, user_id, "e.id = ?", environment_id);
  return found ? found->role : std::nullopt;
}

EnvironmentScope require_environment(db::Connection& db, int64_t user_id, int64_t environment_id,
                                     EnvironmentRole needed) {
  return require(load_scope(db, user_id, "e.id = ?", environment_id), needed);
}

EnvironmentScope require_environment_by_uuid(db::Connection& db, int64_t user_id,
                                             const std::string& uuid, EnvironmentRole needed) {
  return require(load_scope(db, user_id, "e.uuid = ?", uuid), needed);
}

namespace {

std::vector<int64_t> user_ids(db::Connection& db, const std::string& sql, int64_t environment_id) {
  std::vector<int64_t> ids;
  for (const auto& row : db.query(sql, {environment_id}))
    ids.push_back(row.integer("user_id"));
  return ids;
}

}  // namespace

// The role_from rule expressed in SQL: company members of an untrashed environment that is either
// public or lists them explicitly.
std::vector<int64_t> users_with_access(db::Connection& db, int64_t environment_id) {
  return user_ids(db,
                  "SELECT m.user_id FROM environments e JOIN enterprise_members m ON "
                  "m.enterprise_id = e.enterprise_id WHERE e.id = ? AND e.deleted_at IS NULL AND "
                  "(e.permission = 'public' OR EXISTS (SELECT 1 FROM environment_members em WHERE "
                  "em.environment_id = e.id AND em.user_id = m.user_id)) ORDER BY m.user_id",
                  environment_id);
}

// Company members without an explicit environment entry, regardless of the environment's
// permission or trash state.
std::vector<int64_t> implicit_members(db::Connection& db, int64_t environment_id) {
  return user_ids(db,
                  "SELECT m.user_id FROM environments e JOIN enterprise_members m ON "
                  "m.enterprise_id = e.enterprise_id WHERE e.id = ? AND NOT EXISTS (SELECT 1 FROM "
                  "environment_members em WHERE em.environment_id = e.id AND em.user_id = "
                  "m.user_id) ORDER BY m.user_id",
                  environment_id);
}

}  // namespace tovu::work
