/*
 * Reads the environments a user can see in one company through a shared FROM and WHERE clause. A
 * left join to the user's own membership keeps public environments and those where the user has a
 * row, and drops trashed ones. One function returns full records with a favourite marker, and the
 * other returns only ids, filtered to one folder or to the root.
 */
#include "work/visible_environments.hpp"

#include <string>

#include "work/environment_record_text.hpp"

namespace tovu::work {

namespace {

constexpr const char* kVisibleFrom =
    " FROM environments e LEFT JOIN environment_members em ON em.environment_id = e.id AND "
    "em.user_id = ? WHERE e.enterprise_id = ? AND e.deleted_at IS NULL AND (e.permission = "
    "'public' OR em.user_id IS NOT NULL)";

}  // namespace

std::vector<db::Row> visible_environment_rows(db::Connection& db, int64_t user_id,
                                              int64_t company_id) {
  const std::string sql = "SELECT " + std::string(EnvironmentRecordWriter::kColumns) +
                          ", (SELECT 1 FROM environment_favorites f WHERE f.environment_id = "
                          "e.id AND f.user_id = ?) AS favorite_of" +
                          kVisibleFrom + " ORDER BY e.id";
  // The parameters follow placeholder order: the favourite subquery's user, then the join's user,
  // then the company.
  return db.query(sql, {user_id, user_id, company_id});
}

std::vector<int64_t> visible_environments_in(db::Connection& db, int64_t user_id,
                                             int64_t company_id, std::optional<int64_t> folder_id) {
  std::vector<int64_t> ids;
  const std::string select = std::string("SELECT e.id") + kVisibleFrom;
  // A folder needs an equality test, but the root needs IS NULL, because "= NULL" matches no row
  // in SQL.
  const auto rows = folder_id ? db.query(select + " AND e.folder_id = ? ORDER BY e.id",
                                         {user_id, company_id, *folder_id})
                              : db.query(select + " AND e.folder_id IS NULL ORDER BY e.id",
                                         {user_id, company_id});
  for (const auto& row : rows)
    ids.push_back(row.integer("id"));
  return ids;
}

}  // namespace tovu::work
