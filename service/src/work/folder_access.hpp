#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::work {

// A folder as the caller reaches it.
struct FolderScope {
  int64_t id = 0;
  int64_t company_id = 0;
  std::optional<int64_t> parent_id;
  std::string name;
  std::string emoji;
  std::string color;
  std::string company_role;  // the caller's: "owner", "manager" or "member"
};

// The caller's role in a company: HttpError 404 when the company is missing or deleted, 403 when
// the caller is not one of its members.
std::string require_company_member(db::Connection& db, int64_t user_id, int64_t company_id);
// A folder of one of the caller's companies; HttpError 404 otherwise.
FolderScope require_folder(db::Connection& db, int64_t user_id, int64_t folder_id);
// Folders are arranged by the company's owners and managers; plain members get HttpError 403.
void require_folder_writer(const std::string& company_role);

// {id, name, emoji, color, parent_id, enterprise_id}.
nlohmann::json folder_record(const FolderScope& folder);

}  // namespace tovu::work
