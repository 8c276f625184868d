/*
 * Builds the Environment records the client reads, either for a list of ids or for every
 * environment a member may see in one company. Both paths read environment rows joined to the
 * company and to the viewer's company and environment memberships, then hand them to records_of.
 * records_of reads the folders of every company involved and the field settings of every
 * environment in a fixed number of chunked IN queries, and assembles one JSON object per row. The
 * viewer's role is worked out row by row with role_from from the joined columns; without a viewer
 * the role fields are left out.
 */
#include "work/environment_record.hpp"

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "http/bounded_json.hpp"
#include "work/environment_access.hpp"

namespace tovu::work {

namespace {

using nlohmann::json;

// The environment's columns, the viewer's explicit and company roles, and whether the company
// still stands.
constexpr const char* kSelect =
    "SELECT e.id, e.uuid, e.enterprise_id, e.folder_id, e.name, e.photo, e.color, e.permission, "
    "e.only_member, e.lead, e.card_painel_size, e.annex_grid_size, e.wp_distribution_type, "
    "e.wp_selected_users, e.created_at, e.updated_at, e.deleted_at, em.role AS explicit_role, "
    "m.role AS company_role, c.deleted_at AS company_deleted_at FROM environments e "
    "JOIN enterprises c ON c.id = e.enterprise_id ";

// Bound lists stay well under both engines' parameter limits.
constexpr size_t kChunk = 500;

// Joins `count` markers with ", ": a count of 3 gives "?, ?, ?". for_each_chunk never asks for
// zero.
std::string placeholders(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += i == 0 ? "?" : ", ?";
  return text;
}

// Runs `sql_before_list (?, ?, ...)` over `ids` in chunks, with `leading` parameters first.
template <typename Each>
void for_each_chunk(db::Connection& db, const std::string& sql_before_list,
                    const std::vector<int64_t>& ids, const std::vector<db::Value>& leading,
                    Each each) {
  // With 1,200 ids the chunks hold 500, 500 and 200. An empty `ids` runs no query at all, so
  // `each` is never called. Every chunk repeats `leading` before its own ids, matching the markers
  // that come before the list in the SQL.
  for (size_t start = 0; start < ids.size(); start += kChunk) {
    const size_t count = std::min(kChunk, ids.size() - start);
    std::vector<db::Value> params = leading;
    for (size_t i = 0; i < count; ++i)
      params.emplace_back(ids[start + i]);
    for (const auto& row : db.query(sql_before_list + "(" + placeholders(count) + ")", params))
      each(row);
  }
}

// A NULL column becomes JSON null rather than an empty string, so the client can tell "unset" from
// "".
json nullable_text(const db::Row& row, std::string_view column) {
  auto value = row.optional_text(column);
  return value ? json(*value) : json(nullptr);
}

// parent_id is empty at a root folder.
struct Folder {
  std::string name;
  std::optional<int64_t> parent_id;
};

// Root first. A damaged chain (a loop) stops where it repeats.
json breadcrumb(const std::unordered_map<int64_t, Folder>& folders,
                std::optional<int64_t> folder_id) {
  // Walks up from the environment's folder through parent_id, so the path is built leaf first. It
  // stops at a folder absent from `folders`. Example: folder 7 under folder 3, which is a root,
  // collects [7, 3], and the reversal returns [3, 7]. No folder gives [].
  std::vector<json> path;
  std::unordered_set<int64_t> seen;
  while (folder_id && seen.insert(*folder_id).second) {
    auto found = folders.find(*folder_id);
    if (found == folders.end())
      break;
    path.push_back({{"id", *folder_id}, {"name", found->second.name}, {"type", "FOLDER"}});
    folder_id = found->second.parent_id;
  }
  return json(std::vector<json>(path.rbegin(), path.rend()));
}

// Lists every native field in kNativeFields order, with its stored option or "BOTH" when none is
// stored. Stored keys outside kNativeFields do not appear here; they show only in
// fields_visibility. custom_fields is always empty.
json fields_of(const std::map<std::string, std::string>* stored) {
  json native = json::array();
  for (const auto& field : kNativeFields) {
    std::string option = "BOTH";
    if (stored != nullptr) {
      if (auto found = stored->find(std::string(field.key)); found != stored->end())
        option = found->second;
    }
    native.push_back({{"key", field.key}, {"label", field.label}, {"view_option", option}});
  }
  return {{"native_fields", native}, {"custom_fields", json::array()}};
}

// Anything that does not come out of parsing as an array is answered as an empty list.
json selected_users(const db::Row& row) {
  const json parsed = http::parse_bounded_json(row.text("wp_selected_users")).value;
  return parsed.is_array() ? parsed : json::array();
}

std::vector<json> records_of(db::Connection& db, std::optional<int64_t> viewer,
                             const std::vector<db::Row>& rows) {
  // The set drops repeated companies, while the vector keeps one entry per company for the chunked
  // query.
  std::vector<int64_t> ids;
  std::vector<int64_t> companies;
  std::unordered_set<int64_t> company_set;
  for (const auto& row : rows) {
    ids.push_back(row.integer("id"));
    if (company_set.insert(row.integer("enterprise_id")).second)
      companies.push_back(row.integer("enterprise_id"));
  }

  // One map holds the folders of every company involved, so any environment's chain can be walked
  // whichever company it belongs to.
  std::unordered_map<int64_t, Folder> folders;
  for_each_chunk(
      db, "SELECT id, name, parent_id FROM work_folders WHERE enterprise_id IN ", companies, {},
      [&](const db::Row& row) {
        folders[row.integer("id")] = {row.text("name"), row.optional_integer("parent_id")};
      });
  // std::map keeps each environment's settings sorted by field name, so fields_visibility lists
  // them in that order.
  std::unordered_map<int64_t, std::map<std::string, std::string>> visibility;
  for_each_chunk(db,
                 "SELECT environment_id, field, view_option FROM environment_field_visibility "
                 "WHERE environment_id IN ",
                 ids, {}, [&](const db::Row& row) {
                   visibility[row.integer("environment_id")][row.text("field")] =
                       row.text("view_option");
                 });

  std::vector<json> records;
  records.reserve(rows.size());
  for (const auto& row : rows) {
    const int64_t id = row.integer("id");
    const auto stored = visibility.find(id);
    json fields_visibility = json::array();
    if (stored != visibility.end()) {
      for (const auto& [field, option] : stored->second)
        fields_visibility.push_back({{"field", field}, {"view_option", option}});
    }
    const auto folder_id = row.optional_integer("folder_id");
    json record = {
        {"id", id},
        {"uuid", row.text("uuid")},
        {"name", row.text("name")},
        {"photo", row.text("photo")},
        {"color", row.text("color")},
        {"folder_id", folder_id ? json(*folder_id) : json(nullptr)},
        {"breadcrumb", breadcrumb(folders, folder_id)},
        {"permission", row.text("permission")},
        {"only_member", row.integer("only_member")},
        {"lead", row.integer("lead") != 0},
        {"card_painel_size", nullable_text(row, "card_painel_size")},
        {"annex_grid_size", nullable_text(row, "annex_grid_size")},
        {"fields", fields_of(stored == visibility.end() ? nullptr : &stored->second)},
        {"fields_visibility", fields_visibility},
        {"wp_distribution_type", nullable_text(row, "wp_distribution_type")},
        {"wp_selected_users", selected_users(row)},
        {"enterprise_id", row.integer("enterprise_id")},
        {"created_at", row.text("created_at")},
        {"updated_at", row.text("updated_at")},
        {"deleted_at", nullable_text(row, "deleted_at")},
    };
    // The viewer counts as a company member only when a membership row was joined and the company
    // is not deleted. The environment counts as trashed when its deleted_at is set.
    if (viewer) {
      const auto role = role_from(row.optional_text("explicit_role"), row.text("permission"),
                                  !row.is_null("company_role") && row.is_null("company_deleted_at"),
                                  !row.is_null("deleted_at"));
      record["user_permission"] = {
          {"role_environment", role ? json(auth::environment_role_name(*role)) : json(nullptr)}};
      // Only the owner role manages; a missing role gives false.
      record["can_manage"] = role == auth::EnvironmentRole::owner;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// Binding NULL makes `user_id = NULL` match no membership row, so without a viewer both role
// columns come back null.
db::Value viewer_value(std::optional<int64_t> viewer) {
  return viewer ? db::Value(*viewer) : db::Value(nullptr);
}

}  // namespace

// The database returns rows in its own order. The records are rebuilt in the order of `ids` by
// mapping each id to its record.
std::vector<json> environment_records(db::Connection& db, std::optional<int64_t> viewer,
                                      const std::vector<int64_t>& ids) {
  std::vector<db::Row> rows;
  for_each_chunk(db,
                 std::string(kSelect) +
                     "LEFT JOIN enterprise_members m ON m.enterprise_id = e.enterprise_id AND "
                     "m.user_id = ? LEFT JOIN environment_members em ON em.environment_id = e.id "
                     "AND em.user_id = ? WHERE e.id IN ",
                 ids, {viewer_value(viewer), viewer_value(viewer)},
                 [&](const db::Row& row) { rows.push_back(row); });
  auto records = records_of(db, viewer, rows);
  // Back in the order asked for.
  std::unordered_map<int64_t, json*> by_id;
  for (auto& record : records)
    by_id[record["id"].get<int64_t>()] = &record;
  std::vector<json> ordered;
  ordered.reserve(records.size());
  // A record moves out once and its pointer is then cleared, so a repeated id yields one record
  // and an unknown id none. Example: ids [5, 9, 5] with 9 unknown give only the record of 5.
  for (int64_t id : ids) {
    auto found = by_id.find(id);
    if (found != by_id.end() && found->second != nullptr) {
      ordered.push_back(std::move(*found->second));
      found->second = nullptr;
    }
  }
  return ordered;
}

// One id through the list form; empty when the environment does not exist.
std::optional<json> environment_record(db::Connection& db, std::optional<int64_t> viewer,
                                       int64_t environment_id) {
  auto records = environment_records(db, viewer, {environment_id});
  if (records.empty())
    return std::nullopt;
  return std::move(records.front());
}

// kSelect ends on the enterprises join, so the appended "AND c.deleted_at IS NULL" narrows that
// join to live companies. The inner join to enterprise_members keeps only companies the viewer
// belongs to. An environment passes when the viewer has an explicit role in it or it is public.
std::vector<json> visible_environment_records(db::Connection& db, int64_t viewer,
                                              int64_t company_id, const std::string& search) {
  std::string sql = std::string(kSelect) +
                    "AND c.deleted_at IS NULL JOIN enterprise_members m ON m.enterprise_id = "
                    "e.enterprise_id AND m.user_id = ? LEFT JOIN environment_members em ON "
                    "em.environment_id = e.id AND em.user_id = ? WHERE e.enterprise_id = ? AND "
                    "e.deleted_at IS NULL AND (em.user_id IS NOT NULL OR e.permission = 'public')";
  std::vector<db::Value> params = {viewer, viewer, company_id};
  // Each '%', '_' and '\' is prefixed with the escape character, so a search for "50%" becomes the
  // pattern "%50\%%" and matches the literal text.
  if (!search.empty()) {
    std::string pattern = "%";
    for (char c : search) {
      if (c == '%' || c == '_' || c == '\\')
        pattern += '\\';
      pattern += c;
    }
    pattern += '%';
    sql += " AND LOWER(e.name) LIKE LOWER(?) ESCAPE '\\'";
    params.emplace_back(pattern);
  }
  // e.id breaks ties between equal names so the order is stable.
  sql += " ORDER BY LOWER(e.name), e.id";
  return records_of(db, viewer, db.query(sql, params));
}

}  // namespace tovu::work
