/*
 * Serves three routes: the caller's whole sidebar for one company, one folder's page, and storing
 * the caller's sidebar layout map. The sidebar is assembled by SidebarWriter. Its constructor
 * groups the company's folders by parent, each add_environment call files one environment's record
 * text under its folder and among the favorites, and finish writes all of it as one JSON text with
 * the stored layout map appended. Each handler authenticates first, then settles the company and
 * the caller's membership, and does its reads inside one transaction.
 */
#include "work/sidebar_routes.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "auth/session.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "work/environment_record.hpp"
#include "work/environment_record_text.hpp"
#include "work/folder_access.hpp"
#include "work/folder_tree.hpp"
#include "work/sidebar_style.hpp"
#include "work/sidebar_style_store.hpp"
#include "work/visible_environments.hpp"

namespace tovu::work {

using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

// The company a request names (`enterprise_id`, else the scope header) with the caller a member.
int64_t company_of(const auth::Caller& caller, std::optional<int64_t> named, db::Connection& db) {
  // A company id named in the request takes precedence over the caller's own company. With
  // neither, the answer is a 422 naming enterprise_id. Membership is checked by
  // require_company_member before the id is returned.
  if (!named && caller.company)
    named = caller.company->id;
  if (!named)
    throw http::unprocessable("A empresa é obrigatória.",
                              {{"enterprise_id", "A empresa é obrigatória."}});
  require_company_member(db, caller.user.id, *named);
  return *named;
}

// An absent or empty query value counts as not sent. Anything http::parse_id refuses, such as
// "abc", is a 422 that names the key.
std::optional<int64_t> query_id(const Request& request, const std::string& key) {
  auto text = request.query(key);
  if (!text || text->empty())
    return std::nullopt;
  auto id = http::parse_id(*text);
  if (!id)
    throw http::unprocessable("Os dados enviados são inválidos.",
                              {{key, "O campo " + key + " deve ser um número."}});
  return id;
}

// `user_id` names whose sidebar is asked for: only the caller's own.
void require_own_sidebar(const auth::Caller& caller, const Request& request) {
  // The comparison is made on text, so the value must be spelled exactly as the caller's id
  // prints: "42" passes for user 42, while "042" gets the 403.
  auto asked = request.query("user_id");
  if (asked && !asked->empty() && *asked != std::to_string(caller.user.id))
    throw HttpError(403, "Você só pode consultar a sua própria barra lateral.");
}

std::vector<FolderScope> company_folders(db::Connection& db, int64_t company_id) {
  std::vector<FolderScope> folders;
  // Rows come in id order, which fixes the order of siblings in the written tree. The last
  // FolderScope member is left empty.
  for (const auto& row : db.query(
           "SELECT id, parent_id, name, emoji, color FROM work_folders WHERE enterprise_id = ? "
           "ORDER BY id",
           {company_id}))
    folders.push_back({row.integer("id"), company_id, row.optional_integer("parent_id"),
                       row.text("name"), row.text("emoji"), row.text("color"), ""});
  return folders;
}

// Only the id and parent are needed to build a FolderTree for depth and path lookups.
std::vector<FolderTree::Node> shape_of(const std::vector<FolderScope>& folders) {
  std::vector<FolderTree::Node> shape;
  for (const auto& folder : folders)
    shape.push_back({folder.id, folder.parent_id});
  return shape;
}

// The sidebar answer is written as text: with every environment a person may see in it, a JSON
// tree of it would cost many times the text.
class SidebarWriter {
 public:
  explicit SidebarWriter(const std::vector<FolderScope>& folders)
      : tree_(shape_of(folders)), folder_count_(folders.size()) {
    for (const auto& folder : folders) {
      // A folder whose parent is missing, or is not in this company's tree, is listed among the
      // roots, so it still appears.
      const bool parent_known = folder.parent_id && tree_.contains(*folder.parent_id);
      children_[parent_known ? folder.parent_id : std::nullopt].push_back(&folder);
    }
  }

  // The record text is spliced into the answer as given, without being parsed. An environment
  // filed in a folder that is not in the tree goes to the root list.
  void add_environment(const db::Row& row, std::string record) {
    const auto folder_id = row.optional_integer("folder_id");
    const bool filed = folder_id && tree_.contains(*folder_id);
    if (!row.is_null("favorite_of")) {
      // Filed directly in a root folder first, then deeper, then at the root.
      const int group = !filed ? 2 : tree_.depth(*folder_id) == 0 ? 0 : 1;
      favorites_.push_back({group, filed ? *folder_id : 0, row.integer("id"), record});
      // A favorite's record is written twice, once among the favorites and once in its own list,
      // so its size is counted twice.
      written_ += record.size();
    }
    written_ += record.size();
    environments_[filed ? folder_id : std::nullopt].push_back(std::move(record));
  }

  // Must follow every add_environment call, because it sorts the favorites in place. Keys are
  // written in sorted order: environments, favorite_environments, folders, sidebar_style.
  std::string finish(const json& sidebar_style) {
    const std::string style = sidebar_style.dump();
    std::string out;
    // One buffer for the whole answer: growing it step by step would copy it over and over.
    out.reserve(written_ + style.size() + 256 * (folder_count_ + 1));
    out += R"({"environments":[)";
    write_list(out, environments_[std::nullopt]);
    out += R"(],"favorite_environments":[)";
    std::sort(favorites_.begin(), favorites_.end());
    for (const auto& favorite : favorites_) {
      // Comparing addresses rather than values identifies the first element, so equal record texts
      // still get their commas.
      if (&favorite != &favorites_.front())
        out += ',';
      out += favorite.record;
    }
    out += R"(],"folders":[)";
    bool first = true;
    // Each root folder is wrapped as {"folder": {...}}, while nested children are written bare by
    // write_folder.
    for (const FolderScope* folder : children_[std::nullopt]) {
      out += first ? R"({"folder":)" : R"(,{"folder":)";
      first = false;
      write_folder(out, *folder);
      out += '}';
    }
    out += R"(],"sidebar_style":)";
    out += style;
    out += '}';
    return out;
  }

 private:
  // Ordered by group, then folder id, then environment id; the record text never decides the
  // order.
  struct Favorite {
    int group;
    int64_t folder_id;
    int64_t id;
    std::string record;
    bool operator<(const Favorite& other) const {
      return std::tie(group, folder_id, id) < std::tie(other.group, other.folder_id, other.id);
    }
  };

  static void write_list(std::string& out, const std::vector<std::string>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
      if (i > 0)
        out += ',';
      out += records[i];
    }
  }

  // Reached from the root folders only, so a damaged chain (a loop) is never walked.
  void write_folder(std::string& out, const FolderScope& folder) {
    out += R"({"children":[)";
    bool first = true;
    // Children come in the order the folders were given, which is ascending id from
    // company_folders.
    for (const FolderScope* child : children_[folder.id]) {
      if (!first)
        out += ',';
      first = false;
      write_folder(out, *child);
    }
    out += R"(],"color":)";
    // Name, emoji and color go through append_json_string so quotes and control characters are
    // escaped; ids are written as plain digits.
    append_json_string(out, folder.color);
    out += R"(,"emoji":)";
    append_json_string(out, folder.emoji);
    out += R"(,"environments":[)";
    write_list(out, environments_[folder.id]);
    out += R"(],"id":)";
    out += std::to_string(folder.id);
    out += R"(,"name":)";
    append_json_string(out, folder.name);
    out += R"(,"parent_id":)";
    out += folder.parent_id ? std::to_string(*folder.parent_id) : "null";
    out += '}';
  }

  FolderTree tree_;
  size_t folder_count_;
  // Keyed by parent id, with nullopt holding the roots. The pointers point into the vector passed
  // to the constructor, which must outlive the writer.
  std::map<std::optional<int64_t>, std::vector<const FolderScope*>> children_;
  // Record texts per folder id, with nullopt holding the root list.
  std::map<std::optional<int64_t>, std::vector<std::string>> environments_;
  std::vector<Favorite> favorites_;
  size_t written_ = 0;  // bytes of the records so far
};

// Answers with the text built by SidebarWriter rather than with a json value.
Response sidebar(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  require_own_sidebar(caller, request);
  auto& db = context.db();
  auto read = db.read_transaction();
  const int64_t company_id = company_of(caller, query_id(request, "enterprise_id"), db);
  const auto folders = company_folders(db, company_id);
  SidebarWriter sidebar(folders);
  const EnvironmentRecordWriter records(db, company_id);
  for (const auto& row : visible_environment_rows(db, caller.user.id, company_id))
    sidebar.add_environment(row, records.write(row));
  Response response;
  response.headers.set("Content-Type", "application/json");
  response.body = sidebar.finish(load_sidebar_style(db, company_id, caller.user.id));
  return response;
}

// A path id that does not parse is treated as a missing folder. require_folder decides whether the
// caller may see the folder.
Response folder_page(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  require_own_sidebar(caller, request);
  const auto folder_id = http::parse_id(request.param("id"));
  if (!folder_id)
    throw HttpError(404, "Pasta não encontrada.");
  auto& db = context.db();
  auto read = db.read_transaction();
  const auto folder = require_folder(db, caller.user.id, *folder_id);
  // Naming a company other than the folder's own gets the same 404 as an unknown folder.
  if (auto named = query_id(request, "enterprise_id"); named && *named != folder.company_id)
    throw HttpError(404, "Pasta não encontrada.");

  const auto style = load_sidebar_style(db, folder.company_id, caller.user.id);
  // The environments visible in this folder are ordered by this folder's sort map, then loaded as
  // records in that order.
  const auto order = shown_order(
      style, folder.id, visible_environments_in(db, caller.user.id, folder.company_id, folder.id));
  json environments = json::array();
  for (auto& record : environment_records(db, caller.user.id, order))
    environments.push_back(std::move(record));

  const auto folders = company_folders(db, folder.company_id);
  std::unordered_map<int64_t, std::string> names;
  for (const auto& each : folders)
    names[each.id] = each.name;
  json breadcrumb = json::array();
  // FolderTree::path yields the folder ids leading to this folder. A name is looked up for each
  // id, and operator[] gives an empty name for any id it lacks.
  for (int64_t id : FolderTree(shape_of(folders)).path(folder.id))
    breadcrumb.push_back({{"id", id}, {"name", names[id]}, {"type", "FOLDER"}});

  json record = folder_record(folder);
  // The first environment in the shown order is also returned on its own, or null when the folder
  // shows none.
  json first = environments.empty() ? json() : environments.front();
  record["environments"] = std::move(environments);
  return Response::json({{"folder", std::move(record)},
                         {"environment", std::move(first)},
                         {"breadcrumb", breadcrumb}});
}

// The style is validated before any database work, and the membership check and the save share one
// transaction. A body with enterprise_id but no sidebar_style yields a null style, which
// sidebar_style_fault refuses as not an object.
Response store_sidebar_style(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  http::BodyFields fields(request.json_body());
  const auto company = fields.optional_integer("enterprise_id");
  fields.check();
  const json style =
      fields.raw().is_object() ? fields.raw().value("sidebar_style", json()) : json();
  if (auto fault = sidebar_style_fault(style))
    throw http::unprocessable(*fault, {{"sidebar_style", *fault}});
  auto& db = context.db();
  auto tx = db.transaction();
  const int64_t company_id = company_of(caller, company, db);
  save_sidebar_style(db, company_id, caller.user.id, style);
  tx.commit();
  return Response::json({{"data", style}});
}

}  // namespace

void register_sidebar_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/folder", bind(sidebar));
  router.get("/api/folder/{id}", bind(folder_page));
  router.put("/api/folder/sidebar-style", bind(store_sidebar_style));
}

}  // namespace tovu::work
