#include "work/visible_environments.hpp"

#include <string>

namespace tovu::work {

namespace {

constexpr const char* kVisible =
    "SELECT e.id, e.folder_id, f.user_id AS favorite_of FROM environments e LEFT JOIN "
    "environment_members em ON em.environment_id = e.id AND em.user_id = ? LEFT JOIN "
    "environment_favorites f ON f.environment_id = e.id AND f.user_id = ? WHERE e.enterprise_id "
    "= ? AND e.deleted_at IS NULL AND (e.permission = 'public' OR em.user_id IS NOT NULL)";

}  // namespace

std::vector<VisibleEnvironment> visible_environments(db::Connection& db, int64_t user_id,
                                                     int64_t company_id) {
  std::vector<VisibleEnvironment> found;
  for (const auto& row :
       db.query(std::string(kVisible) + " ORDER BY e.id", {user_id, user_id, company_id}))
    found.push_back(
        {row.integer("id"), row.optional_integer("folder_id"), !row.is_null("favorite_of")});
  return found;
}

std::vector<int64_t> visible_environments_in(db::Connection& db, int64_t user_id,
                                             int64_t company_id, std::optional<int64_t> folder_id) {
  std::vector<int64_t> ids;
  const auto rows = folder_id
                        ? db.query(std::string(kVisible) + " AND e.folder_id = ? ORDER BY e.id",
                                   {user_id, user_id, company_id, *folder_id})
                        : db.query(std::string(kVisible) + " AND e.folder_id IS NULL ORDER BY e.id",
                                   {user_id, user_id, company_id});
  for (const auto& row : rows)
    ids.push_back(row.integer("id"));
  return ids;
}

}  // namespace tovu::work
