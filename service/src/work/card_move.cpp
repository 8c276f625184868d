/*
 * Moves items, either to a section of an environment together with their whole subtree, or under
 * another item as a subtask. move_to_environment checks both environments and the section, then
 * walks card_subtree. For each item it updates, merges or creates a card_pivots row, transfers
 * data through transfer_card_data, and records in a MoveOutcome which events the route must send.
 * move_under refuses cycles and parents from another company, then changes the item's parent. Both
 * write through the caller's transaction and leave publishing to the routes.
 */
#include "work/card_move.hpp"

#include <algorithm>

#include "db/clock.hpp"
#include "http/http_error.hpp"
#include "work/card_history.hpp"
#include "work/card_positions.hpp"
#include "work/card_transfer.hpp"
#include "work/environment_access.hpp"
#include "work/placement_access.hpp"

namespace tovu::work {

namespace {

using nlohmann::json;

// One placement row of an item in an environment; default_environment is read from an integer
// column as a flag.
struct PivotRow {
  int64_t id = 0;
  int64_t pipeline_id = 0;
  bool default_environment = false;
};

// The item's placement in that environment, or nothing when it has none there.
std::optional<PivotRow> pivot_in(db::Connection& db, int64_t card_id, int64_t environment_id) {
  auto row = db.query_one(
      "SELECT id, pipeline_id, default_environment FROM card_pivots WHERE card_id = ? AND "
      "environment_id = ?",
      {card_id, environment_id});
  if (!row)
    return std::nullopt;
  return PivotRow{row->integer("id"), row->integer("pipeline_id"),
                  row->integer("default_environment") != 0};
}

// Answers an empty name when the environment row is missing; the name is used only as the history
// label.
std::string environment_name(db::Connection& db, int64_t environment_id) {
  auto row = db.query_one("SELECT name FROM environments WHERE id = ?", {environment_id});
  return row ? row->text("name") : std::string();
}

}  // namespace

MoveOutcome move_to_environment(db::Connection& db, const CardScope& card, int64_t acting_user,
                                int64_t destination_environment, int64_t pipeline_id) {
  const auto destination =
      require_environment(db, acting_user, destination_environment, auth::EnvironmentRole::edit);
  // Another company's environment answers the same 404 as a missing one.
  if (destination.company_id != card.company_id)
    throw http::HttpError(404, "Ambiente não encontrado.");
  // A private item, or one with no placement, has no origin to move from.
  if (card.is_private || card.placements.empty())
    throw http::unprocessable("Um card privado não é movido entre ambientes.",
                              {{"card_id", "Card privado."}});
  if (!section_in_environment(db, pipeline_id, destination_environment))
    throw http::unprocessable("A coluna não pertence ao ambiente.",
                              {{"pipeline_id", "A coluna não pertence ao ambiente."}});
  // The first placement is the origin, and the caller must be able to edit there as well.
  const auto& origin = card.placements.front();
  require_environment(db, acting_user, origin.environment_id, auth::EnvironmentRole::edit);

  MoveOutcome outcome;
  outcome.company_id = card.company_id;
  outcome.from_environment = origin.environment_id;
  outcome.from_pipeline = origin.pipeline_id;
  outcome.to_environment = destination_environment;
  outcome.to_pipeline = pipeline_id;
  const std::string now = db::now_timestamp();
  // Within the same environment every item keeps its row, and only rows in another section change.
  const bool same_environment = origin.environment_id == destination_environment;
  for (const int64_t id : card_subtree(db, card.id)) {
    const auto from = pivot_in(db, id, origin.environment_id);
    const auto to = same_environment ? from : pivot_in(db, id, destination_environment);
    const auto parent = db.query_one("SELECT parent_card_id FROM cards WHERE id = ?", {id})
                            ->optional_integer("parent_card_id");
    if (same_environment) {
      // Within the same environment a row already in the target section is left where it is.
      if (from && from->pipeline_id != pipeline_id)
        db.execute(
            "UPDATE card_pivots SET pipeline_id = ?, sort_card = ?, updated_at = ? WHERE id = ?",
            {pipeline_id, position_last(db, pipeline_id, from->id), now, from->id});
    } else if (from && to) {
      // Placed in both environments: the origin row is deleted and the destination row takes the
      // section, keeping the default flag if either row had it.
      db.execute("DELETE FROM card_pivots WHERE id = ?", {from->id});
      db.execute(
          "UPDATE card_pivots SET pipeline_id = ?, sort_card = ?, default_environment = ?, "
          "updated_at = ? WHERE id = ?",
          {pipeline_id, position_last(db, pipeline_id, to->id),
           static_cast<int64_t>(from->default_environment || to->default_environment), now,
           to->id});
    } else if (from) {
      // Placed only in the origin: the row itself moves to the destination environment.
      db.execute(
          "UPDATE card_pivots SET environment_id = ?, pipeline_id = ?, sort_card = ?, "
          "updated_at = ? WHERE id = ?",
          {destination_environment, pipeline_id, position_last(db, pipeline_id, from->id), now,
           from->id});
    } else if (id == card.id) {
      // No origin placement: only the moved item itself gets a new row at the end of the section;
      // a descendant without a row stays without one.
      db.insert(
          "INSERT INTO card_pivots (card_id, environment_id, pipeline_id, sort_card, "
          "default_environment, created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?)",
          {id, destination_environment, pipeline_id, position_last(db, pipeline_id), now, now});
    }
    // Only rows that left the origin environment lead to card.deleted; a move within one
    // environment is reported as card.moved instead.
    if (from && !same_environment)
      outcome.left.push_back({id, from->pipeline_id, parent});
    // History entries from transfer_card_data are kept with the id of the item they belong to.
    for (auto& entry :
         transfer_card_data(db, id, acting_user, origin.environment_id, destination_environment))
      outcome.history.emplace_back(id, std::move(entry));
    db.execute("UPDATE cards SET updated_at = ? WHERE id = ?", {now, id});
    outcome.moved.push_back(id);
  }
  // A subtask moved to a section becomes an item of its own there.
  if (card.parent_card_id)
    db.execute("UPDATE cards SET parent_card_id = NULL, checklist = 0 WHERE id = ?", {card.id});
  // One move entry on the moved item names the origin and destination sections, with the
  // destination environment's name as field_label.
  outcome.history.emplace_back(
      card.id, append_history(db, card.id, acting_user,
                              {.type = "move",
                               .field = "pipeline_id",
                               .old_value = section_name(db, origin.pipeline_id),
                               .new_value = section_name(db, pipeline_id),
                               .field_label = environment_name(db, destination_environment),
                               .description = ""}));
  return outcome;
}

std::vector<std::pair<int64_t, json>> move_under(db::Connection& db, const CardScope& card,
                                                 int64_t acting_user, int64_t parent_card_id) {
  // The subtree includes the item itself, so choosing the item as its own parent is refused here
  // as well.
  const auto subtree = card_subtree(db, card.id);
  if (std::find(subtree.begin(), subtree.end(), parent_card_id) != subtree.end())
    throw http::unprocessable("Uma tarefa não pode ficar dentro dela mesma.",
                              {{"parent_card_id", "O card escolhido está dentro desta tarefa."}});
  // Any role on the parent is enough; having no role answers the same 422 as a missing parent.
  const auto role = card_role(db, acting_user, parent_card_id);
  if (!role)
    throw http::unprocessable("Tarefa pai não encontrada.",
                              {{"parent_card_id", "Tarefa pai não encontrada."}});
  auto parent = db.query_one("SELECT enterprise_id FROM cards WHERE id = ?", {parent_card_id});
  if (parent->integer("enterprise_id") != card.company_id)
    throw http::unprocessable("Tarefa pai não encontrada.",
                              {{"parent_card_id", "Tarefa pai não encontrada."}});
  std::vector<std::pair<int64_t, json>> history;
  // Already under this parent: nothing is written, and the empty history tells the route to
  // publish nothing.
  if (card.parent_card_id == parent_card_id)
    return history;
  const std::string now = db::now_timestamp();
  db.execute("UPDATE cards SET parent_card_id = ?, updated_at = ? WHERE id = ?",
             {parent_card_id, now, card.id});
  const auto title = db.query_one("SELECT title FROM cards WHERE id = ?", {card.id})->text("title");
  // The entry goes on the new parent, as an added subtask with the item's title; the old parent
  // gets no entry.
  history.emplace_back(
      parent_card_id,
      append_history(
          db, parent_card_id, acting_user,
          {.type = "add", .field = "subtask", .old_value = std::nullopt, .new_value = title}));
  return history;
}

}  // namespace tovu::work
