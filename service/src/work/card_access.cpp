/*
 * Decides whether a caller may reach a work item and with which role, and expresses the same rule
 * as SQL for listings and event audiences. A lookup runs load_card, which reads the item together
 * with its company's trash state and the caller's company membership. require then turns a
 * missing, trashed or foreign item into 404 and asks resolve_role for the best role over the
 * item's placements. An item with no live placement also gives 404, and a role below the one
 * needed gives 403. visible_card_condition and card_audience both use visibility_sql, binding the
 * person either as a parameter or as a column.
 */
#include "work/card_access.hpp"

#include <algorithm>

#include "http/http_error.hpp"
#include "work/environment_access.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;

constexpr const char* kCardNotFound = "Tarefa não encontrada.";
constexpr const char* kCardForbidden = "Você não tem permissão para acessar esta tarefa.";

// The visibility rule in SQL for the item `c` and the person `who` (a bound "?" or a column).
// Each "?" in the answer takes `who` once more; `binds` counts them. Inner aliases derive from
// `c` so that the condition nests inside queries that use it for several aliases.
std::string visibility_sql(const std::string& c, const std::string& who, int& binds) {
  // For c = "c" the aliases are c_vp, c_ve, c_vm and c_vem, and "parent" gives parent_vp and so
  // on, so two nested copies never collide.
  const std::string p = c + "_vp", e = c + "_ve", m = c + "_vm", em = c + "_vem";
  // The condition uses `who` four times: company membership, creator and assignee in the private
  // branch, and the membership join in the shared branch. With "?" that gives 4 binds; with a
  // column it gives 0.
  const int per_use = who == "?" ? 1 : 0;
  binds = 4 * per_use;
  // A private item needs the person to be in its company and to be its creator or an assignee. Any
  // other item needs a placement in a live environment of a live company where the person is a
  // member and either holds an environment role or the environment is public. If the item is
  // restricted, that role must also be complete_access or owner, or the person must be in
  // card_allowed_users.
  return "(" + c + ".deleted_at IS NULL AND ((" + c + ".private = 1 AND EXISTS (SELECT 1 FROM " +
         "enterprise_members " + m + " WHERE " + m + ".enterprise_id = " + c +
         ".enterprise_id AND " + m + ".user_id = " + who + ") AND (" + c + ".user_id = " + who +
         " OR EXISTS (SELECT 1 FROM card_responsables " + c + "_vr WHERE " + c +
         "_vr.card_id = " + c + ".id AND " + c + "_vr.user_id = " + who + "))) OR (" + c +
         ".private = 0 AND EXISTS (SELECT 1 FROM card_pivots " + p + " JOIN environments " + e +
         " ON " + e + ".id = " + p + ".environment_id AND " + e + ".deleted_at IS NULL JOIN " +
         "enterprises " + c + "_vc ON " + c + "_vc.id = " + e + ".enterprise_id AND " + c +
         "_vc.deleted_at IS NULL JOIN enterprise_members " + m + " ON " + m +
         ".enterprise_id = " + e + ".enterprise_id AND " + m + ".user_id = " + who +
         " LEFT JOIN environment_members " + em + " ON " + em + ".environment_id = " + e +
         ".id AND " + em + ".user_id = " + m + ".user_id WHERE " + p + ".card_id = " + c +
         ".id AND (" + em + ".role IS NOT NULL OR " + e + ".permission = 'public') AND (" + c +
         ".restricted = 0 OR LOWER(TRIM(" + em + ".role)) IN ('complete_access', 'owner') OR " +
         "EXISTS (SELECT 1 FROM card_allowed_users " + c + "_va WHERE " + c + "_va.card_id = " + c +
         ".id AND " + c + "_va.user_id = " + m + ".user_id))))))";
}

struct CardRow {
  CardScope scope;
  bool trashed = false;
  bool member = false;  // the caller belongs to the item's company
};

std::optional<CardRow> load_card(db::Connection& db, int64_t user_id, const std::string& where,
                                 const db::Value& key) {
  // The caller's id binds the membership join before `key` binds `where`, so `where` must hold
  // exactly one "?". The LEFT JOIN keeps the row for non-members and leaves member null.
  auto row = db.query_one(
      "SELECT c.id, c.uuid, c.enterprise_id, c.user_id, c.parent_card_id, c.private, "
      "c.restricted, c.deleted_at, co.deleted_at AS company_deleted_at, m.user_id AS member "
      "FROM cards c JOIN enterprises co ON co.id = c.enterprise_id LEFT JOIN enterprise_members "
      "m ON m.enterprise_id = c.enterprise_id AND m.user_id = ? WHERE " +
          where,
      {user_id, key});
  if (!row)
    return std::nullopt;
  CardRow out;
  out.scope.id = row->integer("id");
  out.scope.uuid = row->text("uuid");
  out.scope.company_id = row->integer("enterprise_id");
  out.scope.creator_id = row->optional_integer("user_id");
  out.scope.parent_card_id = row->optional_integer("parent_card_id");
  out.scope.is_private = row->integer("private") != 0;
  out.scope.restricted = row->integer("restricted") != 0;
  // Trashed covers both the item's own deletion and its company's.
  out.trashed = !row->is_null("deleted_at") || !row->is_null("company_deleted_at");
  out.member = !row->is_null("member");
  return out;
}

// The caller's role through the placements they see; none when the item is hidden from them.
std::optional<EnvironmentRole> resolve_role(db::Connection& db, int64_t user_id, CardScope& scope,
                                            bool& any_live_placement) {
  any_live_placement = false;
  // A private item counts as live even with no placements. Its role never comes from environments:
  // the creator or an assignee gets edit, and anyone else gets none.
  if (scope.is_private) {
    any_live_placement = true;
    const bool assignee =
        db.query_one("SELECT 1 FROM card_responsables WHERE card_id = ? AND user_id = ?",
                     {scope.id, user_id})
            .has_value();
    if (scope.creator_id == user_id || assignee)
      return EnvironmentRole::edit;
    return std::nullopt;
  }
  const bool allowed =
      scope.restricted &&
      db.query_one("SELECT 1 FROM card_allowed_users WHERE card_id = ? AND user_id = ?",
                   {scope.id, user_id})
          .has_value();
  std::optional<EnvironmentRole> best;
  for (const auto& row : db.query(
           "SELECT p.id, p.environment_id, p.pipeline_id, p.default_environment, e.permission, "
           "e.deleted_at, em.role FROM card_pivots p JOIN environments e ON e.id = "
           "p.environment_id LEFT JOIN environment_members em ON em.environment_id = e.id AND "
           "em.user_id = ? WHERE p.card_id = ? ORDER BY p.default_environment DESC, p.id",
           {user_id, scope.id})) {
    const bool trashed = !row.is_null("deleted_at");
    // Every placement is recorded in default-first order before the role checks, including those
    // in trashed environments, so scope.placements lists them all.
    scope.placements.push_back({row.integer("id"), row.integer("environment_id"),
                                row.integer("pipeline_id"),
                                row.integer("default_environment") != 0});
    any_live_placement = any_live_placement || !trashed;
    // When role_from yields none for this placement's member role, permission and trash state, the
    // placement adds nothing.
    auto role = role_from(row.optional_text("role"), row.text("permission"), true, trashed);
    if (!role)
      continue;
    // On a restricted item, a role below complete_access counts only for an allowed user.
    if (scope.restricted && !auth::at_least(*role, EnvironmentRole::complete_access) && !allowed)
      continue;
    if (!best || auth::at_least(*role, *best))
      best = role;
  }
  return best;
}

CardScope require(db::Connection& db, int64_t user_id, std::optional<CardRow> found,
                  EnvironmentRole needed) {
  // A missing item, a trashed item and a non-member all get the same 404.
  if (!found || found->trashed || !found->member)
    throw http::HttpError(404, kCardNotFound);
  bool live = false;
  auto role = resolve_role(db, user_id, found->scope, live);
  // A non-private item whose placements are all in trashed environments, or that has none, is
  // treated as not found.
  if (!live)
    throw http::HttpError(404, kCardNotFound);
  if (!role || !auth::at_least(*role, needed))
    throw http::HttpError(403, kCardForbidden);
  // Holds the best role found, which may exceed `needed`.
  found->scope.role = *role;
  return found->scope;
}

}  // namespace

CardScope require_card(db::Connection& db, int64_t user_id, int64_t card_id,
                       EnvironmentRole needed) {
  return require(db, user_id, load_card(db, user_id, "c.id = ?", card_id), needed);
}

CardScope require_card_by_uuid(db::Connection& db, int64_t user_id, const std::string& uuid,
                               EnvironmentRole needed) {
  return require(db, user_id, load_card(db, user_id, "c.uuid = ?", uuid), needed);
}

std::optional<EnvironmentRole> card_role(db::Connection& db, int64_t user_id, int64_t card_id) {
  auto found = load_card(db, user_id, "c.id = ?", card_id);
  if (!found || found->trashed || !found->member)
    return std::nullopt;
  bool live = false;
  auto role = resolve_role(db, user_id, found->scope, live);
  return live ? role : std::nullopt;
}

std::string visible_card_condition(std::string_view card_alias, int64_t user_id,
                                   std::vector<db::Value>& params) {
  int binds = 0;
  std::string sql = visibility_sql(std::string(card_alias), "?", binds);
  // Adds one copy of user_id per "?"; the values are identical, so their order cannot mismatch.
  for (int i = 0; i < binds; ++i)
    params.emplace_back(user_id);
  return sql;
}

CardAudience card_audience(db::Connection& db, int64_t card_id, int64_t environment_id) {
  CardAudience audience;
  auto card = db.query_one("SELECT private, restricted FROM cards WHERE id = ?", {card_id});
  // An unknown item, or one that is neither private nor restricted, keeps everyone = true with
  // empty lists.
  if (!card || (card->integer("private") == 0 && card->integer("restricted") == 0))
    return audience;
  audience.everyone = false;
  const auto people = users_with_access(db, environment_id);
  int binds = 0;
  // Because the person is bound to the column m.user_id, only card_id is bound, and every company
  // member who passes the rule comes back.
  const std::string condition = visibility_sql("c", "m.user_id", binds);
  std::vector<int64_t> seeing;
  for (const auto& row :
       db.query("SELECT m.user_id FROM cards c JOIN enterprise_members m ON m.enterprise_id = "
                "c.enterprise_id WHERE c.id = ? AND " +
                    condition,
                {card_id}))
    seeing.push_back(row.integer("user_id"));
  // The list is sorted for binary search: seeing {7, 3} becomes {3, 7}, so environment person 3
  // goes to viewers and person 5 to others.
  std::sort(seeing.begin(), seeing.end());
  for (int64_t person : people) {
    if (std::binary_search(seeing.begin(), seeing.end(), person))
      audience.viewers.push_back(person);
    else
      audience.others.push_back(person);
  }
  return audience;
}

}  // namespace tovu::work
