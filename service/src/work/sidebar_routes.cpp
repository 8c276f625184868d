#include "work/sidebar_routes.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "auth/session.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "work/environment_record.hpp"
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
  if (!named && caller.company)
    named = caller.company->id;
  if (!named)
    throw http::unprocessable("A empresa é obrigatória.",
                              {{"enterprise_id", "A empresa é obrigatória."}});
  require_company_member(db, caller.user.id, *named);
  return *named;
}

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
  auto asked = request.query("user_id");
  if (asked && !asked->empty() && *asked != std::to_string(caller.user.id))
    throw HttpError(403, "Você só pode consultar a sua própria barra lateral.");
}

std::vector<FolderScope> company_folders(db::Connection& db, int64_t company_id) {
  std::vector<FolderScope> folders;
  for (const auto& row : db.query(
           "SELECT id, parent_id, name, emoji, color FROM work_folders WHERE enterprise_id = ? "
           "ORDER BY id",
           {company_id}))
    folders.push_back({row.integer("id"), company_id, row.optional_integer("parent_id"),
                       row.text("name"), row.text("emoji"), row.text("color"), ""});
  return folders;
}

// The environments' records by id, read together.
std::unordered_map<int64_t, json> records_by_id(db::Connection& db, int64_t viewer,
                                                const std::vector<int64_t>& ids) {
  std::unordered_map<int64_t, json> records;
  for (auto& record : environment_records(db, viewer, ids))
    records.emplace(record["id"].get<int64_t>(), std::move(record));
  return records;
}

Response sidebar(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  require_own_sidebar(caller, request);
  auto& db = context.db();
  auto read = db.read_transaction();
  const int64_t company_id = company_of(caller, query_id(request, "enterprise_id"), db);
  const auto folders = company_folders(db, company_id);
  const auto visible = visible_environments(db, caller.user.id, company_id);
  std::vector<int64_t> ids;
  for (const auto& environment : visible)
    ids.push_back(environment.id);
  auto records = records_by_id(db, caller.user.id, ids);

  // Each folder's own entry, environments filed in it, and sub-folders.
  std::map<int64_t, json> nodes;
  std::map<std::optional<int64_t>, std::vector<int64_t>> children;
  for (const auto& folder : folders) {
    json node = folder_record(folder);
    node.erase("enterprise_id");
    node["children"] = json::array();
    node["environments"] = json::array();
    nodes.emplace(folder.id, std::move(node));
  }
  for (const auto& folder : folders) {
    const bool parent_known = folder.parent_id && nodes.contains(*folder.parent_id);
    children[parent_known ? folder.parent_id : std::nullopt].push_back(folder.id);
  }
  json root_environments = json::array();
  for (const auto& environment : visible) {
    auto record = records.find(environment.id);
    if (record == records.end())
      continue;
    if (environment.folder_id && nodes.contains(*environment.folder_id))
      nodes[*environment.folder_id]["environments"].push_back(record->second);
    else
      root_environments.push_back(record->second);
  }

  // Favourites: those filed directly in root folders first, then deeper ones, then root ones.
  const FolderTree tree([&] {
    std::vector<FolderTree::Node> shape;
    for (const auto& folder : folders)
      shape.push_back({folder.id, folder.parent_id});
    return shape;
  }());
  std::vector<std::tuple<int, int64_t, int64_t>> favorites;  // group, folder, environment
  for (const auto& environment : visible) {
    if (!environment.favorite || !records.contains(environment.id))
      continue;
    const bool filed = environment.folder_id && nodes.contains(*environment.folder_id);
    const int group = !filed ? 2 : tree.depth(*environment.folder_id) == 0 ? 0 : 1;
    favorites.emplace_back(group, filed ? *environment.folder_id : 0, environment.id);
  }
  std::sort(favorites.begin(), favorites.end());
  json favorite_environments = json::array();
  for (const auto& favorite : favorites)
    favorite_environments.push_back(records[std::get<2>(favorite)]);

  // Sub-folders nest into their parents, deepest first, so each node is complete when moved.
  std::vector<int64_t> by_depth;
  for (const auto& folder : folders)
    by_depth.push_back(folder.id);
  std::stable_sort(by_depth.begin(), by_depth.end(),
                   [&](int64_t a, int64_t b) { return tree.depth(a) > tree.depth(b); });
  for (int64_t id : by_depth) {
    for (int64_t child : children[id])
      nodes[id]["children"].push_back(std::move(nodes[child]));
  }
  json listed = json::array();
  for (int64_t id : children[std::nullopt])
    listed.push_back({{"folder", std::move(nodes[id])}});

  return Response::json({{"folders", std::move(listed)},
                         {"environments", std::move(root_environments)},
                         {"favorite_environments", std::move(favorite_environments)},
                         {"sidebar_style", load_sidebar_style(db, company_id, caller.user.id)}});
}

Response folder_page(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  require_own_sidebar(caller, request);
  const auto folder_id = http::parse_id(request.param("id"));
  if (!folder_id)
    throw HttpError(404, "Pasta não encontrada.");
  auto& db = context.db();
  auto read = db.read_transaction();
  const auto folder = require_folder(db, caller.user.id, *folder_id);
  if (auto named = query_id(request, "enterprise_id"); named && *named != folder.company_id)
    throw HttpError(404, "Pasta não encontrada.");

  const auto style = load_sidebar_style(db, folder.company_id, caller.user.id);
  const auto order = shown_order(
      style, folder.id, visible_environments_in(db, caller.user.id, folder.company_id, folder.id));
  json environments = json::array();
  for (auto& record : environment_records(db, caller.user.id, order))
    environments.push_back(std::move(record));

  const auto folders = company_folders(db, folder.company_id);
  std::vector<FolderTree::Node> shape;
  std::unordered_map<int64_t, std::string> names;
  for (const auto& each : folders) {
    shape.push_back({each.id, each.parent_id});
    names[each.id] = each.name;
  }
  json breadcrumb = json::array();
  for (int64_t id : FolderTree(std::move(shape)).path(folder.id))
    breadcrumb.push_back({{"id", id}, {"name", names[id]}, {"type", "FOLDER"}});

  json record = folder_record(folder);
  json first = environments.empty() ? json() : environments.front();
  record["environments"] = std::move(environments);
  return Response::json({{"folder", std::move(record)},
                         {"environment", std::move(first)},
                         {"breadcrumb", breadcrumb}});
}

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
