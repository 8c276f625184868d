/*
 * Writes Environment records straight as JSON text for companies with many environments. The
 * constructor reads the company's folders and all its environments' field settings once; write
 * then turns each row into a string without building a JSON tree. Keys are written in alphabetical
 * order, the order in which nlohmann::json, with its default map-backed objects, dumps the records
 * environment_records builds. Each append in write must keep the commas, braces and brackets
 * balanced by hand. append_json_string handles quoting and escaping for every text value.
 */
#include "work/environment_record_text.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/bounded_json.hpp"
#include "work/environment_access.hpp"
#include "work/environment_record.hpp"

namespace tovu::work {

namespace {

// An absent value is written as the literal null.
void append_nullable(std::string& out, const std::optional<std::string>& text) {
  if (text)
    append_json_string(out, *text);
  else
    out += "null";
}

void append_number(std::string& out, int64_t number) {
  out += std::to_string(number);
}

// The field settings every environment starts with: each native field on "BOTH".
const std::string& default_fields() {
  // Built once, on first use, and reused for every environment without stored settings. It equals
  // fields_of with no stored options.
  static const std::string text = [] {
    std::string out = R"({"custom_fields":[],"native_fields":[)";
    for (size_t i = 0; i < kNativeFields.size(); ++i) {
      out += i == 0 ? R"({"key":)" : R"(,{"key":)";
      append_json_string(out, kNativeFields[i].key);
      out += R"(,"label":)";
      append_json_string(out, kNativeFields[i].label);
      out += R"(,"view_option":"BOTH"})";
    }
    return out + "]}";
  }();
  return text;
}

}  // namespace

// Fast path: when every byte is printable ASCII other than a quote or a backslash, nothing needs
// escaping and the text is wrapped in quotes as is.
void append_json_string(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // Escapes and anything beyond ASCII (invalid UTF-8 included) as the JSON library writes them.
  out += nlohmann::json(std::string(text))
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Two queries in all, whatever the number of environments. A row of another company would find
// none of its folders or settings, so its breadcrumb stops early and its fields fall back to the
// defaults.
EnvironmentRecordWriter::EnvironmentRecordWriter(db::Connection& db, int64_t company_id) {
  for (const auto& row : db.query(
           "SELECT id, name, parent_id FROM work_folders WHERE enterprise_id = ?", {company_id}))
    folders_[row.integer("id")] = {row.text("name"), row.optional_integer("parent_id")};
  for (const auto& row : db.query(
           "SELECT v.environment_id, v.field, v.view_option FROM environment_field_visibility v "
           "JOIN environments e ON e.id = v.environment_id WHERE e.enterprise_id = ?",
           {company_id}))
    visibility_[row.integer("environment_id")][row.text("field")] = row.text("view_option");
}

// Same walk as breadcrumb in environment_record.cpp. It keeps pointers into folders_, which stays
// unchanged while the writer lives, and emits the path backwards so the root comes first.
void EnvironmentRecordWriter::write_breadcrumb(std::string& out,
                                               std::optional<int64_t> folder_id) const {
  std::vector<std::pair<int64_t, const Folder*>> path;
  std::unordered_set<int64_t> seen;  // a damaged chain (a loop) stops where it repeats
  while (folder_id && seen.insert(*folder_id).second) {
    auto found = folders_.find(*folder_id);
    if (found == folders_.end())
      break;
    path.emplace_back(*folder_id, &found->second);
    folder_id = found->second.parent_id;
  }
  out += '[';
  for (auto step = path.rbegin(); step != path.rend(); ++step) {
    out += step == path.rbegin() ? R"({"id":)" : R"(,{"id":)";
    append_number(out, step->first);
    out += R"(,"name":)";
    append_json_string(out, step->second->name);
    out += R"(,"type":"FOLDER"})";
  }
  out += ']';
}

// Without stored settings, the cached default text is used and the list is empty. Otherwise each
// native field takes its stored option or "BOTH", and fields_visibility follows in the map's
// field-name order.
void EnvironmentRecordWriter::write_fields(std::string& out, int64_t environment_id) const {
  auto stored = visibility_.find(environment_id);
  if (stored == visibility_.end()) {
    out += default_fields();
    out += R"(,"fields_visibility":[])";
    return;
  }
  out += R"({"custom_fields":[],"native_fields":[)";
  for (size_t i = 0; i < kNativeFields.size(); ++i) {
    const auto option = stored->second.find(std::string(kNativeFields[i].key));
    out += i == 0 ? R"({"key":)" : R"(,{"key":)";
    append_json_string(out, kNativeFields[i].key);
    out += R"(,"label":)";
    append_json_string(out, kNativeFields[i].label);
    out += R"(,"view_option":)";
    append_json_string(out, option == stored->second.end() ? "BOTH" : option->second);
    out += '}';
  }
  out += R"(]},"fields_visibility":[)";
  bool first = true;
  for (const auto& [field, option] : stored->second) {
    out += first ? R"({"field":)" : R"(,{"field":)";
    first = false;
    append_json_string(out, field);
    out += R"(,"view_option":)";
    append_json_string(out, option);
    out += '}';
  }
  out += ']';
}

std::string EnvironmentRecordWriter::write(const db::Row& row) const {
  const int64_t id = row.integer("id");
  // company_member is passed as true because the writer serves only rows whose viewer belongs to
  // the company, so only the explicit role, visibility and trash decide.
  const auto role = role_from(row.optional_text("explicit_role"), row.text("permission"), true,
                              !row.is_null("deleted_at"));
  const std::string selected_users = row.text("wp_selected_users");
  // "[]" is skipped without parsing.
  const auto selected = selected_users == "[]" ? nlohmann::json::array()
                                               : http::parse_bounded_json(selected_users).value;
  std::string out;
  // Reserved up front so a typical record is appended without repeated regrowth.
  out.reserve(2048);
  out += R"({"annex_grid_size":)";
  append_nullable(out, row.optional_text("annex_grid_size"));
  out += R"(,"breadcrumb":)";
  write_breadcrumb(out, row.optional_integer("folder_id"));
  out += R"(,"can_manage":)";
  out += role == auth::EnvironmentRole::owner ? "true" : "false";
  out += R"(,"card_painel_size":)";
  append_nullable(out, row.optional_text("card_painel_size"));
  out += R"(,"color":)";
  append_json_string(out, row.text("color"));
  out += R"(,"created_at":)";
  append_json_string(out, row.text("created_at"));
  out += R"(,"deleted_at":)";
  append_nullable(out, row.optional_text("deleted_at"));
  out += R"(,"enterprise_id":)";
  append_number(out, row.integer("enterprise_id"));
  out += R"(,"fields":)";
  write_fields(out, id);
  out += R"(,"folder_id":)";
  if (auto folder_id = row.optional_integer("folder_id"))
    append_number(out, *folder_id);
  else
    out += "null";
  out += R"(,"id":)";
  append_number(out, id);
  out += R"(,"lead":)";
  out += row.integer("lead") != 0 ? "true" : "false";
  out += R"(,"name":)";
  append_json_string(out, row.text("name"));
  out += R"(,"only_member":)";
  append_number(out, row.integer("only_member"));
  out += R"(,"permission":)";
  append_json_string(out, row.text("permission"));
  out += R"(,"photo":)";
  append_json_string(out, row.text("photo"));
  out += R"(,"updated_at":)";
  append_json_string(out, row.text("updated_at"));
  out += R"(,"user_permission":{"role_environment":)";
  if (role)
    append_json_string(out, auth::environment_role_name(*role));
  else
    out += "null";
  out += R"(},"uuid":)";
  append_json_string(out, row.text("uuid"));
  out += R"(,"wp_distribution_type":)";
  append_nullable(out, row.optional_text("wp_distribution_type"));
  out += R"(,"wp_selected_users":)";
  // Anything that did not parse to an array is written as an empty list, as selected_users does.
  out += selected.is_array() ? selected.dump() : "[]";
  out += '}';
  return out;
}

}  // namespace tovu::work
