#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.hpp"
#include "http/body_fields.hpp"
#include "http/message.hpp"

namespace tovu::work {

// An item's status follows from two moments: completed when `date_conclusion` is set, in
// progress when only `progress` is, pending otherwise.
struct StatusChange {
  std::optional<std::string> date_conclusion;  // canonical moments
  std::optional<std::string> progress;
};

// Reads a requested status from a body's `date_conclusion` and `progress` (null or "" clear);
// a text that is no moment is rejected on `fields`.
StatusChange read_status_change(http::BodyFields& fields);

// The open subtasks and checklist entries below an item, at any depth: {subtasks: {count,
// items}, checklists: {count, items}} with the first `shown` of each kind by depth, then position,
// as {id, title, priority, responsibles, depth}. Descendants hidden from `viewer` are counted
// (they still block completion) but listed by id and depth only, with `hidden` true.
nlohmann::json pending_descendants(db::Connection& db, int64_t card_id, int64_t viewer,
                                   int shown = 3);

// One page of the same open descendants, both kinds together: {data, total, current_page,
// last_page, per_page}.
nlohmann::json pending_descendants_page(db::Connection& db, int64_t card_id, int64_t viewer,
                                        int page, int per_page);

// Completion refused: the item still has open descendants (`pending` as pending_descendants).
class PendingItems : public std::runtime_error {
 public:
  explicit PendingItems(nlohmann::json pending)
      : std::runtime_error("Conclua as pendências antes de finalizar a tarefa."),
        pending_(std::move(pending)) {}
  const nlohmann::json& pending() const { return pending_; }

 private:
  nlohmann::json pending_;
};

// Throws PendingItems while the item has open descendants: every way of completing an item
// asks this first.
void refuse_completion_while_pending(db::Connection& db, int64_t card_id, int64_t viewer);

// The 422 answer of a refused completion: {error: "pending_items", message, pending}.
http::Response pending_items_answer(const PendingItems& refused);

// Writes a status change inside the caller's transaction and appends its history entry
// (answered, for publishing after commit; none when the status stayed). Completing an item with
// open descendants throws PendingItems.
std::optional<nlohmann::json> change_status(db::Connection& db, int64_t card_id, int64_t user_id,
                                            const StatusChange& change);

// Completes every open descendant of an item (those hidden from the caller too: they would
// block the item for good otherwise); answers each one's id and history entry.
std::vector<std::pair<int64_t, nlohmann::json>> complete_descendants(db::Connection& db,
                                                                     int64_t card_id,
                                                                     int64_t user_id);

// Now as a stored moment, "yyyy-MM-dd HH:mm:ss".
std::string now_moment();

}  // namespace tovu::work
