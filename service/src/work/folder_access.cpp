/*
 * Checks a caller's reach into a company and its folders, and turns a folder into its JSON record.
 * Both checks read the caller's role from the company's member rows and throw HTTP errors that
 * handlers let propagate; require_folder returns the role with the folder so the handler can pass
 * it to require_folder_writer.
 */
#include "work/folder_access.hpp"

#include "http/http_error.hpp"

namespace tovu::work {

std::string require_company_member(db::Connection& db, int64_t user_id, int64_t company_id) {
  // The LEFT JOIN keeps a live company's row even for a non-member, so a null role separates 403
  // (company exists, caller is no member) from 404 (no such live company).
  auto row = db.query_one(
      "SELECT m.role FROM enterprises e LEFT JOIN enterprise_members m ON m.enterprise_id = e.id "
      "AND m.user_id = ? WHERE e.id = ? AND e.deleted_at IS NULL",
      {user_id, company_id});
  if (!row)
    throw http::HttpError(404, "Empresa não encontrada.");
  if (row->is_null("role"))
    throw http::HttpError(403, "Você não tem acesso a esta empresa.");
  return row->text("role");
}

FolderScope require_folder(db::Connection& db, int64_t user_id, int64_t folder_id) {
  // With inner joins a missing folder, a deleted company and a non-member all give the same 404,
  // so a non-member cannot tell whether the folder exists.
  auto row = db.query_one(
      "SELECT f.id, f.enterprise_id, f.parent_id, f.name, f.emoji, f.color, m.role FROM "
      "work_folders f JOIN enterprises e ON e.id = f.enterprise_id AND e.deleted_at IS NULL JOIN "
      "enterprise_members m ON m.enterprise_id = f.enterprise_id AND m.user_id = ? WHERE f.id = ?",
      {user_id, folder_id});
  if (!row)
    throw http::HttpError(404, "Pasta não encontrada.");
  return {row->integer("id"),
          row->integer("enterprise_id"),
          row->optional_integer("parent_id"),
          row->text("name"),
          row->text("emoji"),
          row->text("color"),
          row->text("role")};
}

void require_folder_writer(const std::string& company_role) {
  // Every other role, "member" or anything unexpected, is refused.
  if (company_role != "owner" && company_role != "manager")
    throw http::HttpError(403, "Somente proprietários e gestores da empresa organizam as pastas.");
}

nlohmann::json folder_record(const FolderScope& folder) {
  // parent_id is JSON null for a root folder; the company id goes out under the key enterprise_id.
  return {{"id", folder.id},
          {"name", folder.name},
          {"emoji", folder.emoji},
          {"color", folder.color},
          {"parent_id", folder.parent_id ? nlohmann::json(*folder.parent_id) : nlohmann::json()},
          {"enterprise_id", folder.company_id}};
}

}  // namespace tovu::work
