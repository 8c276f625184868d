/*
 * Creates, renames, nests and deletes folders, and files environments into them. Each handler
 * authenticates, validates its body or query, then runs its access checks and writes inside one
 * transaction; folder shape is judged against a FolderTree loaded in that same transaction, and
 * require_room_below keeps every folder within kMaxFolderDepth. Environments that change folder
 * are read as records before the commit by MovedEnvironments and published only after it.
 * move_item also rewrites the caller's saved sidebar order for the destination list.
 */
#include "work/folder_routes.hpp"

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "work/environment_access.hpp"
#include "work/environment_record.hpp"
#include "work/folder_access.hpp"
#include "work/folder_tree.hpp"
#include "work/sidebar_style.hpp"
#include "work/sidebar_style_store.hpp"
#include "work/visible_environments.hpp"
#include "work/work_events.hpp"

namespace tovu::work {

using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

constexpr http::TextRule kNameRule{255, false};
// At most 32 characters for either the emoji or the colour text.
constexpr http::TextRule kIconRule{32, false};  // an emoji sequence or a colour code

// Strips only spaces and tabs at both ends: "  Plan\t" becomes "Plan", and an all-blank text
// becomes "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string socket_of(const Request& request) {
  // A request without the header yields "", which is then passed as the socket to leave out.
  return std::string(request.header("X-Socket-ID").value_or(""));
}

// An absent id becomes SQL NULL, which stands for the root level.
db::Value nullable(std::optional<int64_t> id) {
  return id ? db::Value(*id) : db::Value(nullptr);
}

// What the company's members learn of environments filed elsewhere, read before the commit and
// published after it.
class MovedEnvironments {
 public:
  // The records are read while the transaction is still open, so they already show each
  // environment's new folder_id.
  MovedEnvironments(db::Connection& db, const std::vector<int64_t>& ids) {
    for (auto& record : environment_records(db, std::nullopt, ids)) {
      const bool is_private = record.value("permission", "") == "private";
      news_.push_back({record["enterprise_id"].get<int64_t>(), record["id"].get<int64_t>(),
                       is_private, std::move(record)});
    }
  }
  // One environment-updated event per moved environment, each leaving out the requester's socket.
  void publish(AppContext& context, const std::string& except_socket_id) const {
    for (const auto& news : news_)
      publish_environment_updated(context, news, except_socket_id);
  }

 private:
  std::vector<EnvironmentNews> news_;
};

HttpError folder_refused(const std::string& field, const std::string& why) {
  // An unprocessable error whose message appears both as the error and under the offending field.
  return http::unprocessable(why, {{field, why}});
}

// A folder may hang below `parent` only while it and its sub-folders stay within the depth the
// sidebar shows.
void require_room_below(const FolderTree& tree, std::optional<int64_t> parent, int height,
                        const std::string& field) {
  // depth is where the folder itself would sit. With kMaxFolderDepth 3, moving a folder of height
  // 1 under a parent at depth 2 gives 3 + 1 = 4 > 3 and is refused; creating one (height 0) there
  // gives 3 and passes. The message adds 1 because depth counts from 0.
  const int depth = parent ? tree.depth(*parent) + 1 : 0;
  if (depth + height > kMaxFolderDepth)
    throw folder_refused(
        field, "As pastas vão no máximo até o " + std::to_string(kMaxFolderDepth + 1) + "º nível.");
}

Response create_folder(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string name =
      trimmed(fields.text("name", "O nome da pasta é obrigatório.", kNameRule));
  const auto emoji = fields.optional_text("emoji", kIconRule);
  const auto color = fields.optional_text("color", kIconRule);
  const auto parent_id = fields.optional_integer("parent_id");
  auto company_id = fields.optional_integer("enterprise_id");
  // Without an enterprise_id in the body, the caller's current company is used.
  if (!company_id && caller.company)
    company_id = caller.company->id;
  // The "required" rejection is skipped when enterprise_id already failed to read.
  if (!company_id && !fields.has_error("enterprise_id"))
    fields.reject("enterprise_id", "A empresa é obrigatória.");
  fields.check();

  auto& db = context.db();
  auto tx = db.transaction();
  // Membership and the owner/manager role are settled before the tree is read.
  require_folder_writer(require_company_member(db, caller.user.id, *company_id));
  const auto tree = FolderTree::load(db, *company_id);
  // A parent from another company is not in this tree and is refused here.
  if (parent_id && !tree.contains(*parent_id))
    throw folder_refused("parent_id", "A pasta pai não existe nesta empresa.");
  // Height 0: a new folder has no sub-folders.
  require_room_below(tree, parent_id, 0, "parent_id");
  const auto now = db::now_timestamp();
  // A missing emoji or colour is stored as "".
  const int64_t id = db.insert(
      "INSERT INTO work_folders (enterprise_id, parent_id, name, emoji, color, created_by, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {*company_id, nullable(parent_id), name, emoji.value_or(""), color.value_or(""),
       caller.user.id, now, now});
  // Read back through require_folder so the answer matches the stored row.
  const auto folder = require_folder(db, caller.user.id, id);
  tx.commit();
  return Response::json(201, {{"folder", folder_record(folder)}});
}

// Name and icon only: nesting changes go through the move requests, so `parent_id` is ignored.
Response update_folder(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const auto folder_id = http::parse_id(request.param("id"));
  if (!folder_id)
    throw HttpError(404, "Pasta não encontrada.");
  BodyFields fields(request.json_body());
  std::optional<std::string> name;
  // The name is validated only when the key is sent; otherwise it stays absent and the stored name
  // is kept.
  if (fields.raw().contains("name"))
    name = trimmed(fields.text("name", "O nome da pasta é obrigatório.", kNameRule));
  const auto emoji = fields.optional_text("emoji", kIconRule);
  const auto color = fields.optional_text("color", kIconRule);
  fields.check();

  auto& db = context.db();
  auto tx = db.transaction();
  require_folder_writer(require_folder(db, caller.user.id, *folder_id).company_role);
  // Absent becomes NULL, which COALESCE turns into the stored value; a sent value, even "",
  // replaces it.
  auto text_or_keep = [](const std::optional<std::string>& value) {
    return value ? db::Value(*value) : db::Value(nullptr);
  };
  db.execute(
      "UPDATE work_folders SET name = COALESCE(?, name), emoji = COALESCE(?, emoji), color = "
      "COALESCE(?, color), updated_at = ? WHERE id = ?",
      {text_or_keep(name), text_or_keep(emoji), text_or_keep(color), db::now_timestamp(),
       *folder_id});
  const auto folder = require_folder(db, caller.user.id, *folder_id);
  tx.commit();
  return Response::json({{"folder", folder_record(folder)}});
}

// What the folder held moves up to its parent, in the same transaction as the deletion.
Response delete_folder(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const auto folder_id = http::parse_id(request.param("id"));
  if (!folder_id)
    throw HttpError(404, "Pasta não encontrada.");
  auto& db = context.db();
  auto tx = db.transaction();
  const auto folder = require_folder(db, caller.user.id, *folder_id);
  require_folder_writer(folder.company_role);
  // Collected before the folder_id update, after which these rows no longer point at this folder;
  // trashed environments are left out of the announcement.
  std::vector<int64_t> held;
  for (const auto& row : db.query(
           "SELECT id FROM environments WHERE folder_id = ? AND deleted_at IS NULL", {folder.id}))
    held.push_back(row.integer("id"));
  const auto now = db::now_timestamp();
  // Trashed environments move too, so that a restore finds an existing folder.
  db.execute("UPDATE environments SET folder_id = ?, updated_at = ? WHERE folder_id = ?",
             {nullable(folder.parent_id), now, folder.id});
  // Sub-folders rise one level to the deleted folder's parent, so every depth below it only
  // shrinks and no depth check is needed.
  db.execute("UPDATE work_folders SET parent_id = ?, updated_at = ? WHERE parent_id = ?",
             {nullable(folder.parent_id), now, folder.id});
  // Deleted only after both re-parentings, so no environment or folder still points at this id.
  db.execute("DELETE FROM work_folders WHERE id = ?", {folder.id});
  const MovedEnvironments moved(db, held);
  tx.commit();
  moved.publish(context, socket_of(request));
  return Response::json({{"message", "Pasta excluída."}});
}

Response move_folder(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // Both values come from the query string; an absent or unparseable folder_id is refused.
  const auto folder_id = http::parse_id(request.query("folder_id").value_or(""));
  const auto target_text = request.query("folder_to_id");
  if (!folder_id)
    throw folder_refused("folder_id", "A pasta é obrigatória.");
  if (!target_text)
    throw folder_refused("folder_to_id", "O destino é obrigatório.");
  std::optional<int64_t> target;
  // "null" or an empty text leaves target empty, which means the root.
  if (*target_text != "null" && !target_text->empty()) {
    target = http::parse_id(*target_text);
    if (!target)
      throw folder_refused("folder_to_id", "O destino não é uma pasta.");
  }

  auto& db = context.db();
  auto tx = db.transaction();
  const auto folder = require_folder(db, caller.user.id, *folder_id);
  require_folder_writer(folder.company_role);
  const auto tree = FolderTree::load(db, folder.company_id);
  // A destination from another company is not in this company's tree.
  if (target && !tree.contains(*target))
    throw folder_refused("folder_to_id", "A pasta de destino não existe nesta empresa.");
  // is_within counts the folder itself, so moving a folder into itself or any of its sub-folders
  // is refused, which keeps the tree free of loops.
  if (target && tree.is_within(*target, folder.id))
    throw folder_refused("folder_to_id", "Uma pasta não pode ir para dentro de si mesma.");
  // The whole subtree must fit: a folder of height 2 moved under a destination at depth 1 gives 2
  // + 2 = 4 > 3 and is refused.
  require_room_below(tree, target, tree.height(folder.id), "folder_to_id");
  db.execute("UPDATE work_folders SET parent_id = ?, updated_at = ? WHERE id = ?",
             {nullable(target), db::now_timestamp(), folder.id});
  const auto moved = require_folder(db, caller.user.id, folder.id);
  tx.commit();
  return Response::json({{"folder", folder_record(moved)}});
}

// Files an environment into a folder (or the root) and places it at `position` among that
// list's environments in the caller's layout map.
Response move_item(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const auto type = fields.text("item_type", "O tipo do item é obrigatório.");
  const int64_t environment_id = fields.integer("item_id", "O item é obrigatório.");
  const auto target = fields.optional_integer("target_folder_id");
  const auto position = fields.optional_integer("position");
  // Only "environment" is accepted, and only when item_type read cleanly.
  if (!fields.has_error("item_type") && type != "environment")
    fields.reject("item_type", "Só ambientes podem ser movidos para pastas.");
  fields.check();

  auto& db = context.db();
  auto tx = db.transaction();
  // Complete access to the environment is required; its company decides which folders are valid
  // destinations.
  const auto scope = require_environment(db, caller.user.id, environment_id,
                                         auth::EnvironmentRole::complete_access);
  // The destination folder must belong to the environment's company.
  if (target && !db.query_one("SELECT 1 FROM work_folders WHERE id = ? AND enterprise_id = ?",
                              {*target, scope.company_id}))
    throw folder_refused("target_folder_id", "A pasta de destino não existe nesta empresa.");
  // The previous folder is read before the update so a move can be told apart from a reorder
  // within the same list.
  const auto filed_in =
      db.query_one("SELECT folder_id FROM environments WHERE id = ?", {environment_id})
          ->optional_integer("folder_id");
  db.execute("UPDATE environments SET folder_id = ?, updated_at = ? WHERE id = ?",
             {nullable(target), db::now_timestamp(), environment_id});
  // The sidebar layout is stored per company and per user.
  auto style = load_sidebar_style(db, scope.company_id, caller.user.id);
  const auto others = shown_order(
      style, target, visible_environments_in(db, caller.user.id, scope.company_id, target));
  // Without a position the environment goes to the end: with 4 environments shown in the list,
  // position 4.
  file_environment(style, environment_id, target, others,
                   position.value_or(static_cast<int64_t>(others.size())));
  // A faulty layout throws before tx.commit(), together with the folder change made above.
  if (auto fault = sidebar_style_fault(style))
    throw folder_refused("sidebar_style", *fault);
  save_sidebar_style(db, scope.company_id, caller.user.id, style);
  // Only a real change of folder is announced; a reorder in the same list, including the root
  // (both empty), publishes nothing.
  const MovedEnvironments moved(
      db, filed_in == target ? std::vector<int64_t>{} : std::vector<int64_t>{environment_id});
  tx.commit();
  moved.publish(context, socket_of(request));
  // The saved layout is returned so the client can replace its copy.
  return Response::json({{"message", "Item movido."},
                         {"environment_id", environment_id},
                         {"folder_id", target ? json(*target) : json()},
                         {"sidebar_style", style}});
}

}  // namespace

void register_folder_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/folder", bind(create_folder));
  router.put("/api/folder/{id}", bind(update_folder));
  router.del("/api/folder/{id}", bind(delete_folder));
  // This route takes its input from the query string, not a body.
  router.get("/api/folder/move-folder-to-folder", bind(move_folder));
  router.post("/api/folder/move-item", bind(move_item));
}

}  // namespace tovu::work
