/*
 * Reads and changes an item's completion status and lists the open items below it. A single
 * recursive query built by open_descendants_sql finds the live, unconcluded descendants, with
 * their depth and a visibility flag for the viewer. pending_descendants, pending_descendants_page
 * and complete_descendants each add the shared ordering to that query and run it. change_status
 * calls refuse_completion_while_pending before writing, so an item with open descendants cannot be
 * concluded, while complete_descendants clears that block by concluding all of them. Writes run
 * inside the caller's transaction, and history entries are returned rather than published, so the
 * caller can publish after commit.
 */
#include "work/card_status.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include <date/date.h>

#include "db/clock.hpp"
#include "http/http_error.hpp"
#include "work/card_access.hpp"
#include "work/card_fields.hpp"
#include "work/card_history.hpp"

namespace tovu::work {

namespace {

using nlohmann::json;

// Deeper than this is a broken tree, never a real one: the walk stops there.
constexpr int kMaxDepth = 64;

// The open, live descendants of an item with their depth and whether `viewer` sees them,
// ordered by depth, then position. `params` receives the query's parameters.
std::string open_descendants_sql(int64_t card_id, int64_t viewer, std::vector<db::Value>& params) {
  // Parameters go in the order their placeholders appear: parent id, depth cap, then whatever
  // visible_card_condition adds. Callers therefore append any further values, such as LIMIT and
  // OFFSET, after these.
  params.emplace_back(card_id);
  params.emplace_back(static_cast<int64_t>(kMaxDepth));
  // Direct children start at depth 1, and the recursion stops expanding once depth reaches
  // kMaxDepth, so a looping parent chain ends instead of recursing forever.
  std::string sql =
      "WITH RECURSIVE tree(id, depth) AS ("
      " SELECT id, 1 FROM cards WHERE parent_card_id = ? AND deleted_at IS NULL"
      " UNION ALL SELECT c.id, t.depth + 1 FROM cards c JOIN tree t ON c.parent_card_id = t.id"
      " WHERE c.deleted_at IS NULL AND t.depth < ?)"
      " SELECT c.id, c.title, c.priority, c.checklist, t.depth, CASE WHEN ";
  // The visibility test only sets a flag and filters nothing, so hidden descendants are still
  // returned and counted.
  sql += visible_card_condition("c", viewer, params);
  // Only the outer query drops concluded items, so an open grandchild below a concluded child is
  // still listed.
  sql +=
      " THEN 1 ELSE 0 END AS visible FROM tree t JOIN cards c ON c.id = t.id"
      " WHERE c.date_conclusion IS NULL";
  return sql;
}

json text_or_null(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

// Kept apart from the query so the page count can wrap the query without ordering.
constexpr const char* kPendingOrder = " ORDER BY t.depth, c.sort, c.id";

// Loads the responsibles of several items in one query, grouped by item id, each list in the order
// the responsibles were assigned.
std::map<int64_t, json> responsibles_of(db::Connection& db, const std::vector<int64_t>& ids) {
  std::map<int64_t, json> by_card;
  // With no ids there is nothing to look up, so no query is built.
  if (ids.empty())
    return by_card;
  std::string placeholders;
  std::vector<db::Value> params;
  for (const int64_t id : ids) {
    // One placeholder per id: three ids give "?, ?, ?".
    placeholders += placeholders.empty() ? "?" : ", ?";
    params.emplace_back(id);
  }
  for (const auto& row :
       db.query("SELECT r.card_id, u.id, u.name, u.profile_photo_path FROM card_responsables r "
                "JOIN users u ON u.id = r.user_id WHERE r.card_id IN (" +
                    placeholders + ") ORDER BY r.created_at, u.id",
                params)) {
    // A missing key is created as a JSON null, so the first row of each item turns it into an
    // array.
    auto& list = by_card[row.integer("card_id")];
    if (list.is_null())
      list = json::array();
    list.push_back({{"id", row.integer("id")},
                    {"name", row.text("name")},
                    {"profile_photo_path", text_or_null(row.optional_text("profile_photo_path"))}});
  }
  return by_card;
}

// Turns descendant rows into response items. Responsibles are fetched only for visible rows;
// hidden rows keep just id, depth and kind, with title and priority nulled.
json pending_items(db::Connection& db, const std::vector<db::Row>& rows) {
  std::vector<int64_t> visible_ids;
  for (const auto& row : rows)
    if (row.integer("visible") != 0)
      visible_ids.push_back(row.integer("id"));
  const auto responsibles = responsibles_of(db, visible_ids);
  json items = json::array();
  for (const auto& row : rows) {
    const int64_t id = row.integer("id");
    if (row.integer("visible") == 0) {
      items.push_back({{"id", id},
                       {"title", nullptr},
                       {"priority", nullptr},
                       {"responsibles", json::array()},
                       {"depth", row.integer("depth")},
                       {"checklist", row.integer("checklist") != 0},
                       {"hidden", true}});
      continue;
    }
    const auto found = responsibles.find(id);
    items.push_back({{"id", id},
                     {"title", row.text("title")},
                     {"priority", text_or_null(row.optional_text("priority"))},
                     {"responsibles", found == responsibles.end() ? json::array() : found->second},
                     {"depth", row.integer("depth")},
                     {"checklist", row.integer("checklist") != 0},
                     {"hidden", false}});
  }
  return items;
}

// Maps the two moments to the status labels stored in history. Completion wins over progress: with
// both set, the label is "completed_text".
std::string status_name(const std::optional<std::string>& date_conclusion,
                        const std::optional<std::string>& progress) {
  if (date_conclusion)
    return "completed_text";
  return progress ? "in_progress" : "pending_item";
}

}  // namespace

StatusChange read_status_change(http::BodyFields& fields) {
  return {read_moment(fields, "date_conclusion"), read_moment(fields, "progress")};
}

// Runs the query once and splits the rows by kind. Each kind's counter counts every row, but only
// the first `shown` rows are kept: with shown 3 and five open subtasks, count is 5 and items holds
// the first three.
json pending_descendants(db::Connection& db, int64_t card_id, int64_t viewer, int shown) {
  std::vector<db::Value> params;
  const auto rows = db.query(open_descendants_sql(card_id, viewer, params) + kPendingOrder, params);
  std::vector<db::Row> subtasks;
  std::vector<db::Row> checklists;
  int64_t subtask_count = 0;
  int64_t checklist_count = 0;
  for (const auto& row : rows) {
    const bool checklist = row.integer("checklist") != 0;
    auto& count = checklist ? checklist_count : subtask_count;
    auto& kept = checklist ? checklists : subtasks;
    if (count++ < shown)
      kept.push_back(row);
  }
  return {{"subtasks", {{"count", subtask_count}, {"items", pending_items(db, subtasks)}}},
          {"checklists", {{"count", checklist_count}, {"items", pending_items(db, checklists)}}}};
}

json pending_descendants_page(db::Connection& db, int64_t card_id, int64_t viewer, int page,
                              int per_page) {
  // Page size is held to 1..100 and page to at least 1: per_page 500 becomes 100, page 0 becomes
  // 1.
  per_page = std::clamp(per_page, 1, 100);
  page = std::max(page, 1);
  std::vector<db::Value> params;
  const std::string sql = open_descendants_sql(card_id, viewer, params);
  // The count wraps the unordered query with the same parameters, before LIMIT and OFFSET are
  // appended to them.
  const int64_t total =
      db.query_one("SELECT COUNT(*) AS n FROM (" + sql + ") pending", params)->integer("n");
  params.emplace_back(static_cast<int64_t>(per_page));
  // The offset skips earlier pages: page 3 at 10 per page skips 20 rows. A page past the end gives
  // empty data.
  params.emplace_back(static_cast<int64_t>(page - 1) * per_page);
  const auto rows = db.query(sql + kPendingOrder + " LIMIT ? OFFSET ?", params);
  // Rounds up and never goes below 1: 23 items at 10 per page give 3 pages, and 0 items give 1.
  const int64_t last_page = std::max<int64_t>(1, (total + per_page - 1) / per_page);
  return {{"data", pending_items(db, rows)},
          {"total", total},
          {"current_page", page},
          {"last_page", last_page},
          {"per_page", per_page}};
}

// Counts both kinds together, hidden descendants included; the thrown error carries the full
// listing for the 422 answer.
void refuse_completion_while_pending(db::Connection& db, int64_t card_id, int64_t viewer) {
  json pending = pending_descendants(db, card_id, viewer);
  if (pending["subtasks"]["count"].get<int64_t>() + pending["checklists"]["count"].get<int64_t>() >
      0)
    throw PendingItems(std::move(pending));
}

http::Response pending_items_answer(const PendingItems& refused) {
  return http::Response::json(
      422,
      {{"error", "pending_items"}, {"message", refused.what()}, {"pending", refused.pending()}});
}

// Reads the stored moments, then runs the pending check whenever a conclusion moment is requested.
// That check comes before the no-change comparison, so resending an existing completion is still
// refused while descendants are open.
std::optional<json> change_status(db::Connection& db, int64_t card_id, int64_t user_id,
                                  const StatusChange& change) {
  const auto row =
      db.query_one("SELECT date_conclusion, progress FROM cards WHERE id = ?", {card_id});
  const auto old_date_conclusion = row->optional_text("date_conclusion");
  const auto old_progress = row->optional_text("progress");
  if (change.date_conclusion)
    refuse_completion_while_pending(db, card_id, user_id);
  // When both moments match what is stored, nothing is written and no history entry is added.
  if (old_date_conclusion == change.date_conclusion && old_progress == change.progress)
    return std::nullopt;
  const std::string now = db::now_timestamp();
  db.execute(
      "UPDATE cards SET date_conclusion = ?, progress = ?, status_changed_at = ?, updated_at = ? "
      "WHERE id = ?",
      {change.date_conclusion ? db::Value(*change.date_conclusion) : db::Value(nullptr),
       change.progress ? db::Value(*change.progress) : db::Value(nullptr), now, now, card_id});
  const auto old_status = status_name(old_date_conclusion, old_progress);
  const auto new_status = status_name(change.date_conclusion, change.progress);
  // The row is rewritten whenever either moment changes, but history records only a change of
  // label. Moving progress from one moment to another stays "in_progress" and returns nothing.
  if (old_status == new_status)
    return std::nullopt;
  return append_history(
      db, card_id, user_id,
      {.type = "alter", .field = "status", .old_value = old_status, .new_value = new_status});
}

// Concludes the listed descendants in depth order, parents before children, all with the same
// moment; the visibility flag is ignored.
std::vector<std::pair<int64_t, json>> complete_descendants(db::Connection& db, int64_t card_id,
                                                           int64_t user_id) {
  std::vector<db::Value> params;
  const auto rows =
      db.query(open_descendants_sql(card_id, user_id, params) + kPendingOrder, params);
  const std::string moment = now_moment();
  const std::string now = db::now_timestamp();
  std::vector<std::pair<int64_t, json>> done;
  for (const auto& row : rows) {
    const int64_t id = row.integer("id");
    // Read before the update so the history entry records the prior label. Only unconcluded rows
    // are listed, so that label is in_progress or pending_item.
    const auto before = db.query_one("SELECT progress FROM cards WHERE id = ?", {id});
    db.execute(
        "UPDATE cards SET date_conclusion = ?, status_changed_at = ?, updated_at = ? WHERE id = ?",
        {moment, now, now, id});
    done.emplace_back(
        id,
        append_history(db, id, user_id,
                       {.type = "alter",
                        .field = "status",
                        .old_value = status_name(std::nullopt, before->optional_text("progress")),
                        .new_value = std::string("completed_text")}));
  }
  return done;
}

// Flooring to whole seconds drops the fraction, so the text has the "yyyy-MM-dd HH:mm:ss" shape.
std::string now_moment() {
  return date::format("%F %T",
                      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

}  // namespace tovu::work
