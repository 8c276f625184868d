#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/database.hpp"

namespace tovu::work {

// Writes Environment records, the shape environment_records() builds, straight as JSON text
// (keys in the same order), for long lists: building a JSON tree per environment costs many
// times what writing its text does, and the sidebar lists every environment a person may see.
class EnvironmentRecordWriter {
 public:
  // The columns each row must carry, over `environments e` and the viewer's own
  // `environment_members em`.
  static constexpr std::string_view kColumns =
      "e.id, e.uuid, e.enterprise_id, e.folder_id, e.name, e.photo, e.color, e.permission, "
      "e.only_member, e.lead, e.card_painel_size, e.annex_grid_size, e.wp_distribution_type, "
      "e.wp_selected_users, e.created_at, e.updated_at, e.deleted_at, em.role AS explicit_role";

  // Reads what the records of one company share: its folders, for the breadcrumbs, and the
  // field settings of its environments.
  EnvironmentRecordWriter(db::Connection& db, int64_t company_id);

  // The record of one of the company's environments as `row`'s viewer, a member of the
  // company, sees it.
  std::string write(const db::Row& row) const;

 private:
  struct Folder {
    std::string name;
    std::optional<int64_t> parent_id;
  };
  void write_breadcrumb(std::string& out, std::optional<int64_t> folder_id) const;
  // The `fields` value, then the older `fields_visibility` member that follows it.
  void write_fields(std::string& out, int64_t environment_id) const;

  std::unordered_map<int64_t, Folder> folders_;
  std::unordered_map<int64_t, std::map<std::string, std::string>> visibility_;
};

// `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace tovu::work
