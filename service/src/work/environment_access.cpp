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
  auto row = db.query_one(std::string(kScopeQuery) + where, {user_id, user_id, key});
  if (!row)
    return std::nullopt;
  ScopeRow out;
  out.scope.id = row->integer("id");
  out.scope.uuid = row->text("uuid");
  out.scope.company_id = row->integer("enterprise_id");
  out.scope.permission = row->text("permission");
  out.scope.company_role = row->text("company_role");
  out.reachable = row->is_null("deleted_at") && !row->is_null("company_role");
  if (!out.reachable)
    return out;
  if (auto explicit_role = row->optional_text("environment_role"))
    out.role = auth::parse_environment_role(*explicit_role);
  else if (out.scope.permission == "public")
    out.role = EnvironmentRole::edit;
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

std::optional<EnvironmentRole> effective_role(db::Connection& db, int64_t user_id,
                                              int64_t environment_id) {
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

}  // namespace tovu::work
