/*
 * Builds the JSON records the client reads for items, single placements and pages of a section.
 * card_records first loads each item's base fields into a map keyed by id. It then runs one
 * chunked query per related table (assignees, labels, field values, allowed users, placements,
 * subtask counts), and each query fills its part of the matching record. The allowed-users query
 * must run before the placements query, because a placement's role for the viewer depends on
 * whether the viewer is an allowed user of a restricted item. section_page selects the visible
 * placements of one section, loads their items through card_records and wraps each one with
 * placement_of.
 */
#include "work/card_record.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "auth/environment_role.hpp"
#include "core/user_record.hpp"
#include "work/card_access.hpp"
#include "work/environment_access.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using nlohmann::json;

// Bound lists stay well under both engines' parameter limits.
constexpr size_t kChunk = 500;

// placeholders(3) gives "?, ?, ?"; a count of 0 gives an empty string.
std::string placeholders(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += i == 0 ? "?" : ", ?";
  return text;
}

// Runs `before (?, ...) after` over `ids` in chunks, `leading` parameters first.
template <typename Each>
void for_each_chunk(db::Connection& db, const std::string& before, const std::string& after,
                    const std::vector<int64_t>& ids, const std::vector<db::Value>& leading,
                    Each each) {
  // 1200 ids run as chunks of 500, 500 and 200, each a separate query whose rows are all passed to
  // `each`.
  for (size_t start = 0; start < ids.size(); start += kChunk) {
    const size_t count = std::min(kChunk, ids.size() - start);
    // `leading` comes first because every caller's SQL places its other placeholders before the IN
    // list.
    std::vector<db::Value> params = leading;
    for (size_t i = 0; i < count; ++i)
      params.emplace_back(ids[start + i]);
    for (const auto& row : db.query(before + "(" + placeholders(count) + ")" + after, params))
      each(row);
  }
}

// A NULL column becomes JSON null rather than an empty string.
json nullable_text(const db::Row& row, std::string_view column) {
  auto value = row.optional_text(column);
  return value ? json(*value) : json(nullptr);
}

json nullable_integer(const db::Row& row, std::string_view column) {
  auto value = row.optional_integer(column);
  return value ? json(*value) : json(nullptr);
}

// Whether the item `alias` may be named to `viewer`; without one, only an item that is
// neither restricted nor private. Parameters are appended to `params`.
std::string nameable(const std::string& alias, std::optional<int64_t> viewer,
                     std::vector<db::Value>& params) {
  if (viewer)
    return visible_card_condition(alias, *viewer, params);
  // Without a viewer, this inline rule stands in for the per-viewer condition and admits only
  // live, non-private, unrestricted items.
  return "(" + alias + ".deleted_at IS NULL AND " + alias + ".private = 0 AND " + alias +
         ".restricted = 0)";
}

// Field types under their current names.
std::string field_type(std::string type) {
  // Lower-cases and trims spaces and tabs before mapping, so " DateTime " becomes
  // "datetime-local"; a blank type becomes "". Names not listed are returned as normalised.
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto first = type.find_first_not_of(" \t");
  const auto last = type.find_last_not_of(" \t");
  type = first == std::string::npos ? "" : type.substr(first, last - first + 1);
  if (type == "datetime")
    return "datetime-local";
  if (type == "site" || type == "website")
    return "link";
  if (type == "relatition")
    return "relation";
  return type;
}

// A relation chip's colour: by the first letter of the linked title.
std::string letter_color(const std::string& title) {
  // Indexed by letter minus 'A', so the table needs exactly 26 entries, one per letter.
  static constexpr const char* kLetters[] = {
      "#3B82F6", "#10B981", "#6366F1", "#8B5CF6", "#F59E0B", "#EC4899", "#14B8A6",
      "#EF4444", "#10B981", "#F59E0B", "#F43F5E", "#84CC16", "#06B6D4", "#D946EF",
      "#8B5CF6", "#0EA5E9", "#F97316", "#60A5FA", "#4ADE80", "#818CF8", "#A78BFA",
      "#FBBF24", "#F472B6", "#2DD4BF", "#FB7185", "#34D399"};
  if (title.empty())
    return "#D1D5DB";
  // The first byte is upper-cased, so "banana" and "Banana" both take the second entry; an empty
  // title, a digit or any non-ASCII first byte gets the fallback colour.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return letter >= 'A' && letter <= 'Z' ? kLetters[letter - 'A'] : "#D1D5DB";
}

json card_base(const db::Row& row) {
  // Every list and counter starts empty or zero here; later queries in card_records fill
  // assignees, labels, inputs, placements, allowed users, subtask counts and the checklist summary
  // in place.
  json card = {
      {"id", row.integer("id")},
      {"uuid", row.text("uuid")},
      {"enterprise_id", row.integer("enterprise_id")},
      {"user_id", nullable_integer(row, "user_id")},
      {"parent_card_id", nullable_integer(row, "parent_card_id")},
      {"checklist", row.integer("checklist")},
      {"private", row.integer("private")},
      {"title", row.text("title")},
      {"description", row.text("description")},
      {"content", row.text("content")},
      {"content_version", row.integer("content_version")},
      {"annotation", row.text("annotation")},
      {"email", row.text("email")},
      {"phone", row.text("phone")},
      {"name", row.text("name")},
      {"phone_block", row.integer("phone_block") != 0},
      {"priority", nullable_text(row, "priority")},
      {"date", nullable_text(row, "date")},
      {"due_date", nullable_text(row, "due_date")},
      {"start_date", nullable_text(row, "start_date")},
      {"end_date", nullable_text(row, "end_date")},
      {"progress", nullable_text(row, "progress")},
      {"date_conclusion", nullable_text(row, "date_conclusion")},
      {"status_changed_at", row.text("status_changed_at")},
      {"sort", row.integer("sort")},
      {"created_at", row.text("created_at")},
      {"updated_at", row.text("updated_at")},
      {"deleted_at", nullable_text(row, "deleted_at")},
      {"pipeline_id", nullptr},
      {"parent", nullptr},
      {"responsable", json::array()},
      {"label_cards_active", json::array()},
      {"inputs", json::array()},
      {"card_pivots", json::array()},
      {"subtasks_count", 0},
      {"checklist_subtasks_count", 0},
      {"notes_count", 0},
      {"comments_count", 0},
      {"attachments_count", 0},
      {"annexes_count", 0},
      {"checklist_summary", {{"done", 0}, {"total", 0}}},
      {"last_annex", nullptr},
      {"visibility",
       {{"restricted", row.integer("restricted") != 0}, {"allowed_user_ids", json::array()}}},
      {"recurrent_origin_card_id", nullptr},
      {"recurrent_parent_card_id", nullptr},
      {"recurrent_model_id", nullptr},
      {"recurrent", false},
      {"recurrent_parent_id", nullptr}};
  // The parent is shown only when the joined parent row exists and passed the nameable rule
  // computed in the query; otherwise `parent` stays null.
  if (row.integer("parent_nameable") != 0 && !row.is_null("parent_uuid"))
    card["parent"] = {{"uuid", row.text("parent_uuid")}, {"title", row.text("parent_title")}};
  return card;
}

// The viewer's role on one placement, with the item's restriction applied.
std::optional<EnvironmentRole> placement_role(const db::Row& row, bool restricted, bool allowed) {
  // The role comes from the viewer's environment role, the environment's permission and whether
  // the viewer is a company member.
  auto role = role_from(row.optional_text("viewer_role"), row.text("permission"),
                        !row.is_null("viewer_member"), false);
  // A restricted item hides this placement unless the role is at least complete_access or the
  // viewer is one of its allowed users.
  if (role && restricted && !auth::at_least(*role, EnvironmentRole::complete_access) && !allowed)
    return std::nullopt;
  return role;
}

}  // namespace

std::vector<json> card_records(db::Connection& db, std::optional<int64_t> viewer,
                               const std::vector<int64_t>& ids) {
  std::unordered_map<int64_t, json> cards;
  // Returns before any query when no ids are given.
  if (ids.empty())
    return {};
  {
    std::vector<db::Value> leading;
    // The parent's visibility is evaluated in SQL as a 0/1 column, so a parent the viewer may not
    // see is never named.
    const std::string parent_rule = nameable("par", viewer, leading);
    for_each_chunk(db,
                   "SELECT c.*, par.uuid AS parent_uuid, par.title AS parent_title, CASE WHEN " +
                       parent_rule +
                       " THEN 1 ELSE 0 END AS parent_nameable FROM cards c LEFT JOIN cards par "
                       "ON par.id = c.parent_card_id WHERE c.id IN ",
                   "", ids, leading,
                   [&](const db::Row& row) { cards.emplace(row.integer("id"), card_base(row)); });
  }
  if (cards.empty())
    return {};
  // Keeps the caller's order and drops unknown ids and repeats: [5, 9, 5, 7] with no item 7 gives
  // [5, 9]. Every later query binds `found`.
  std::vector<int64_t> found;
  for (int64_t id : ids) {
    if (cards.count(id) != 0 && std::find(found.begin(), found.end(), id) == found.end())
      found.push_back(id);
  }

  for_each_chunk(db,
                 "SELECT r.card_id, u.id, u.name, u.profile_photo_path, m.icon_color FROM "
                 "card_responsables r JOIN users u ON u.id = r.user_id JOIN cards c ON c.id = "
                 "r.card_id LEFT JOIN enterprise_members m ON m.enterprise_id = c.enterprise_id "
                 "AND m.user_id = u.id WHERE r.card_id IN ",
                 " ORDER BY r.created_at, u.id", found, {}, [&](const db::Row& row) {
                   const std::string name = row.text("name");
                   const int64_t id = row.integer("id");
                   // The avatar's colour and letter come from the user's name, id and company icon
                   // colour; the raw icon colour is returned alongside them.
                   json avatar = core::avatar_record(name, id, row.optional_text("icon_color"));
                   json user = {{"id", id},
                                {"name", name},
                                {"profile_photo_path", nullable_text(row, "profile_photo_path")},
                                {"color", avatar["color"]},
                                {"icon_color", nullable_text(row, "icon_color")},
                                {"letter", avatar["letter"]}};
                   // The record for `card_id` already exists, because `found` holds only ids
                   // loaded above, so operator[] does not create new entries here.
                   cards[row.integer("card_id")]["responsable"].push_back({{"user", user}});
                 });

  // Labels come in the labels' own sort order, with each row's id breaking ties.
  for_each_chunk(db,
                 "SELECT cl.id, cl.card_id, cl.label_card_id, l.name, l.color FROM card_labels cl "
                 "JOIN environment_labels l ON l.id = cl.label_card_id WHERE cl.card_id IN ",
                 " ORDER BY l.sort, cl.id", found, {}, [&](const db::Row& row) {
                   cards[row.integer("card_id")]["label_cards_active"].push_back(
                       {{"id", row.integer("id")},
                        {"label_card_id", row.integer("label_card_id")},
                        {"label_card",
                         {{"id", row.integer("label_card_id")},
                          {"name", row.text("name")},
                          {"color", row.text("color")}}}});
                 });

  {
    std::vector<db::Value> leading;
    // As with the parent, a related item's title is exposed only when the relation_nameable column
    // says the viewer may see it.
    const std::string relation_rule = nameable("rc", viewer, leading);
    for_each_chunk(
        db,
        "SELECT ci.id, ci.card_id, ci.input_card_id, ci.content, ci.option_select_id, "
        "ci.relation_card_id, ci.relation_environment_id, ic.name, ic.type, ic.sort, ic.hide, "
        "ic.view_option, ic.environment_id, o.content AS option_content, o.color AS "
        "option_color, rc.title AS relation_title, CASE WHEN " +
            relation_rule +
            " THEN 1 ELSE 0 END AS relation_nameable FROM content_inputs ci JOIN input_cards ic "
            "ON ic.id = ci.input_card_id LEFT JOIN option_selects o ON o.id = ci.option_select_id "
            "AND o.input_card_id = ci.input_card_id LEFT JOIN cards rc ON rc.id = "
            "ci.relation_card_id WHERE ci.card_id IN ",
        " ORDER BY ic.sort, ic.id", found, leading, [&](const db::Row& row) {
          // For a select field, `value` becomes the option text, which is null when the option is
          // missing or belongs to another field, because the join also matches the field. A
          // relation field shows the visible title, or null with the fallback colour. Other types
          // keep the raw content and no colour.
          const std::string type = field_type(row.text("type"));
          json value = row.text("content");
          json color = nullptr;
          if (type == "select") {
            value =
                row.is_null("option_content") ? json(nullptr) : json(row.text("option_content"));
            color = nullable_text(row, "option_color");
          } else if (type == "relation") {
            const bool shown = row.integer("relation_nameable") != 0;
            value = shown ? json(row.text("relation_title")) : json(nullptr);
            color = letter_color(shown ? row.text("relation_title") : "");
          }
          cards[row.integer("card_id")]["inputs"].push_back(
              {{"id", row.integer("id")},
               {"input_card_id", row.integer("input_card_id")},
               {"environment_id", row.integer("environment_id")},
               {"name", row.text("name")},
               {"type", type},
               {"value", value},
               {"color", color},
               {"sort", row.integer("sort")},
               {"input_sort", row.integer("sort")},
               {"hide", row.integer("hide")},
               {"view_option", row.text("view_option")},
               {"option_select_id", nullable_integer(row, "option_select_id")},
               {"relation_card_id", nullable_integer(row, "relation_card_id")}});
        });
  }

  // Kept as sets per item so the placements query below can test the viewer's membership.
  std::map<int64_t, std::set<int64_t>> allowed;
  for_each_chunk(db, "SELECT card_id, user_id FROM card_allowed_users WHERE card_id IN ",
                 " ORDER BY user_id", found, {}, [&](const db::Row& row) {
                   allowed[row.integer("card_id")].insert(row.integer("user_id"));
                   cards[row.integer("card_id")]["visibility"]["allowed_user_ids"].push_back(
                       row.integer("user_id"));
                 });

  {
    std::vector<db::Value> leading;
    // Without a viewer the role columns are constant NULLs and the joins and their parameters are
    // left out, so the SQL binds only the ids.
    std::string viewer_columns = "NULL AS viewer_role, NULL AS viewer_member";
    std::string viewer_joins;
    if (viewer) {
      viewer_columns = "vem.role AS viewer_role, vm.user_id AS viewer_member";
      viewer_joins =
          " LEFT JOIN environment_members vem ON vem.environment_id = e.id AND vem.user_id = ? "
          "LEFT JOIN enterprise_members vm ON vm.enterprise_id = e.enterprise_id AND "
          "vm.user_id = ?";
      // Two copies, one for each `?` in the two joins, in their textual order.
      leading = {*viewer, *viewer};
    }
    for_each_chunk(
        db,
        "SELECT p.id, p.card_id, p.environment_id, p.pipeline_id, p.sort_card, "
        "p.default_environment, e.name AS environment_name, e.photo, e.uuid AS environment_uuid, "
        "e.permission, pl.name AS column_name, pl.color AS column_color, " +
            viewer_columns +
            " FROM card_pivots p JOIN environments e ON e.id = p.environment_id AND e.deleted_at "
            "IS NULL JOIN pipelines pl ON pl.id = p.pipeline_id" +
            viewer_joins + " WHERE p.card_id IN ",
        " ORDER BY p.default_environment DESC, p.id", found, leading, [&](const db::Row& row) {
          const int64_t card_id = row.integer("card_id");
          json& card = cards[card_id];
          json environment = {{"id", row.integer("environment_id")},
                              {"name", row.text("environment_name")},
                              {"photo", row.text("photo")},
                              {"uuid", row.text("environment_uuid")}};
          std::optional<EnvironmentRole> role;
          if (viewer) {
            const bool restricted = card["visibility"]["restricted"].get<bool>();
            // operator[] on `allowed` yields an empty set for an item without allowed users, so
            // the viewer is then not allowed.
            role = placement_role(row, restricted, allowed[card_id].count(*viewer) != 0);
            environment["user_permission"] =
                role ? json(auth::environment_role_name(*role)) : json(nullptr);
          }
          json placement = {{"id", row.integer("id")},
                            {"card_id", card_id},
                            {"pipeline_id", row.integer("pipeline_id")},
                            {"environment_id", row.integer("environment_id")},
                            {"sort_card", row.integer("sort_card")},
                            {"default_environment", row.integer("default_environment") != 0},
                            {"environment", environment},
                            {"column",
                             {{"id", row.integer("pipeline_id")},
                              {"name", row.text("column_name")},
                              {"color", row.text("column_color")}}}};
          if (card["pipeline_id"].is_null())
            card["pipeline_id"] = row.integer("pipeline_id");
          card["card_pivots"].push_back(placement);
          if (viewer) {
            // The filtered list exists for every item that has at least one placement, even when
            // the viewer holds no role on any of them.
            if (!card.contains("card_pivots_filtered"))
              card["card_pivots_filtered"] = json::array();
            if (role)
              card["card_pivots_filtered"].push_back(placement);
          }
        });
  }

  {
    std::vector<db::Value> leading;
    // Counts only children the viewer may see, or public children when there is no viewer.
    const std::string child_rule = nameable("k", viewer, leading);
    for_each_chunk(
        db,
        "SELECT k.parent_card_id, k.checklist, COUNT(*) AS total, SUM(CASE WHEN "
        "k.date_conclusion IS NOT NULL THEN 1 ELSE 0 END) AS done FROM cards k WHERE " +
            child_rule + " AND k.parent_card_id IN ",
        " GROUP BY k.parent_card_id, k.checklist", found, leading, [&](const db::Row& row) {
          json& card = cards[row.integer("parent_card_id")];
          const int64_t total = row.integer("total");
          if (row.integer("checklist") != 0) {
            card["checklist_subtasks_count"] = total;
            card["checklist_summary"] = {{"done", row.integer("done")}, {"total", total}};
          } else {
            card["subtasks_count"] = total;
          }
        });
  }

  std::vector<json> out;
  out.reserve(found.size());
  for (int64_t id : found) {
    json& card = cards[id];
    // Gives items without placements an empty filtered list too, so every record built for a
    // viewer carries the key.
    if (viewer && !card.contains("card_pivots_filtered"))
      card["card_pivots_filtered"] = json::array();
    // Each record is moved out of the map in `found` order; the map is not read again.
    out.push_back(std::move(card));
  }
  return out;
}

std::optional<json> card_record(db::Connection& db, std::optional<int64_t> viewer,
                                int64_t card_id) {
  auto records = card_records(db, viewer, {card_id});
  if (records.empty())
    return std::nullopt;
  return std::move(records.front());
}

namespace {

json placement_of(const db::Row& row, json card) {
  // `id` and `card_pivot_id` both hold the placement's id.
  return {{"id", row.integer("id")},
          {"card_id", row.integer("card_id")},
          {"card_pivot_id", row.integer("id")},
          {"pipeline_id", row.integer("pipeline_id")},
          {"sort_card", row.integer("sort_card")},
          {"default_environment", row.integer("default_environment") != 0},
          {"environment_id", row.integer("environment_id")},
          {"card", std::move(card)}};
}

constexpr const char* kPlacementColumns =
    "p.id, p.card_id, p.pipeline_id, p.sort_card, p.default_environment, p.environment_id";

}  // namespace

std::optional<json> placement_record(db::Connection& db, std::optional<int64_t> viewer,
                                     int64_t pivot_id) {
  auto row = db.query_one(
      std::string("SELECT ") + kPlacementColumns + " FROM card_pivots p WHERE p.id = ?",
      {pivot_id});
  if (!row)
    return std::nullopt;
  // Null when either the placement or its item is missing.
  auto card = card_record(db, viewer, row->integer("card_id"));
  if (!card)
    return std::nullopt;
  return placement_of(*row, std::move(*card));
}

json section_page(db::Connection& db, int64_t viewer, int64_t pipeline_id, int page, int per_page) {
  // per_page is clamped to 1..100 and page to at least 1, so 0 or negative values still give a
  // first page.
  per_page = std::clamp(per_page, 1, 100);
  page = std::max(page, 1);
  // Top-level items seen through this very placement: a restricted item needs
  // "complete_access" here or the viewer's id among its allowed users.
  std::vector<db::Value> params = {pipeline_id};
  // The same WHERE clause drives both the count and the page, so `total` and `data` count the same
  // set.
  const std::string where =
      " FROM card_pivots p JOIN cards c ON c.id = p.card_id WHERE p.pipeline_id = ? AND "
      "c.parent_card_id IS NULL AND " +
      visible_card_condition("c", viewer, params) +
      " AND (c.restricted = 0 OR EXISTS (SELECT 1 FROM card_allowed_users a WHERE a.card_id = "
      "c.id AND a.user_id = ?) OR EXISTS (SELECT 1 FROM environment_members em WHERE "
      "em.environment_id = p.environment_id AND em.user_id = ? AND LOWER(TRIM(em.role)) IN "
      "('complete_access', 'owner')))";
  // The two viewer ids bind the allowed-users and environment-role subqueries, which come after
  // the visibility condition in the text.
  params.emplace_back(viewer);
  params.emplace_back(viewer);
  const int64_t total = db.query_one("SELECT COUNT(*) AS total" + where, params)->integer("total");
  std::vector<db::Value> page_params = params;
  page_params.emplace_back(static_cast<int64_t>(per_page));
  // Page 3 with 20 per page skips 40 rows.
  page_params.emplace_back(static_cast<int64_t>(page - 1) * per_page);
  const auto rows = db.query(std::string("SELECT ") + kPlacementColumns + where +
                                 " ORDER BY p.sort_card, p.id LIMIT ? OFFSET ?",
                             page_params);
  std::vector<int64_t> ids;
  for (const auto& row : rows)
    ids.push_back(row.integer("card_id"));
  std::unordered_map<int64_t, json> records;
  for (auto& record : card_records(db, viewer, ids))
    records.emplace(record["id"].get<int64_t>(), std::move(record));
  json data = json::array();
  for (const auto& row : rows) {
    auto found = records.find(row.integer("card_id"));
    // A placement whose item card_records did not return is skipped, so `data` can be shorter than
    // per_page.
    if (found != records.end())
      data.push_back(placement_of(row, found->second));
  }
  // Ceiling division with a floor of 1: 45 items at 20 per page give 3, and no items still give 1.
  const int64_t last_page = std::max<int64_t>(1, (total + per_page - 1) / per_page);
  return {{"data", data},
          {"total", total},
          {"current_page", page},
          {"last_page", last_page},
          {"per_page", per_page}};
}

}  // namespace tovu::work
