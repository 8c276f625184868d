/*
 * Adds and removes an item's assignees and labels inside the caller's transaction. Each add first
 * checks that the target may be attached, throwing 422 otherwise, and answers none when the link
 * already exists. Every real change inserts or deletes the link row, bumps the item's updated_at
 * through touch, and returns the entry from append_history. A removal answers none when no link
 * existed.
 */
#include "work/card_assignees.hpp"

#include "db/clock.hpp"
#include "http/http_error.hpp"
#include "work/card_history.hpp"
#include "work/environment_access.hpp"

namespace tovu::work {

namespace {

bool may_be_assigned(db::Connection& db, const CardScope& card, int64_t user_id) {
  // A private item needs only company membership. Other items need a role, via effective_role, in
  // some environment where the item has a placement.
  if (card.is_private)
    return db
        .query_one("SELECT user_id FROM enterprise_members WHERE enterprise_id = ? AND user_id = ?",
                   {card.company_id, user_id})
        .has_value();
  for (const auto& placement : card.placements)
    if (effective_role(db, user_id, placement.environment_id))
      return true;
  return false;
}

std::string user_name(db::Connection& db, int64_t user_id) {
  auto row = db.query_one("SELECT name FROM users WHERE id = ?", {user_id});
  // An unknown user yields an empty name in the history entry.
  return row ? row->text("name") : std::string();
}

std::optional<std::string> label_name(db::Connection& db, const CardScope& card, int64_t label_id) {
  auto row =
      db.query_one("SELECT environment_id, name FROM environment_labels WHERE id = ?", {label_id});
  if (!row)
    return std::nullopt;
  // The label's environment must match one of the item's placements; a label elsewhere gives none,
  // which add_label turns into 422.
  for (const auto& placement : card.placements)
    if (placement.environment_id == row->integer("environment_id"))
      return row->text("name");
  return std::nullopt;
}

// Every successful change calls this, so updated_at reflects assignee and label edits too.
void touch(db::Connection& db, int64_t card_id) {
  db.execute("UPDATE cards SET updated_at = ? WHERE id = ?", {db::now_timestamp(), card_id});
}

}  // namespace

std::optional<nlohmann::json> add_responsible(db::Connection& db, const CardScope& card,
                                              int64_t acting_user, int64_t user_id) {
  if (!may_be_assigned(db, card, user_id))
    throw http::unprocessable("Este usuário não pode ser responsável por este card.",
                              {{"user_id", "Usuário sem acesso ao card."}});
  // If the person is already assigned, nothing is written and no history is added, so a repeated
  // call changes nothing.
  if (db.query_one("SELECT user_id FROM card_responsables WHERE card_id = ? AND user_id = ?",
                   {card.id, user_id}))
    return std::nullopt;
  db.execute("INSERT INTO card_responsables (card_id, user_id, created_at) VALUES (?, ?, ?)",
             {card.id, user_id, db::now_timestamp()});
  touch(db, card.id);
  return append_history(db, card.id, acting_user,
                        {.type = "add",
                         .field = "responsible",
                         .old_value = std::nullopt,
                         .new_value = user_name(db, user_id)});
}

std::optional<nlohmann::json> remove_responsible(db::Connection& db, const CardScope& card,
                                                 int64_t acting_user, int64_t user_id) {
  // The affected row count is used; 0 means the person was not assigned.
  if (db.execute("DELETE FROM card_responsables WHERE card_id = ? AND user_id = ?",
                 {card.id, user_id}) == 0)
    return std::nullopt;
  touch(db, card.id);
  return append_history(db, card.id, acting_user,
                        {.type = "remove",
                         .field = "responsible",
                         .old_value = user_name(db, user_id),
                         .new_value = std::nullopt});
}

std::optional<nlohmann::json> add_label(db::Connection& db, const CardScope& card,
                                        int64_t acting_user, int64_t label_id) {
  const auto name = label_name(db, card, label_id);
  if (!name)
    throw http::unprocessable("A etiqueta não pertence aos ambientes do card.",
                              {{"label_card_id", "Etiqueta não encontrada."}});
  if (db.query_one("SELECT id FROM card_labels WHERE card_id = ? AND label_card_id = ?",
                   {card.id, label_id}))
    return std::nullopt;
  db.insert("INSERT INTO card_labels (card_id, label_card_id, created_at) VALUES (?, ?, ?)",
            {card.id, label_id, db::now_timestamp()});
  touch(db, card.id);
  return append_history(
      db, card.id, acting_user,
      {.type = "add", .field = "label", .old_value = std::nullopt, .new_value = *name});
}

std::optional<nlohmann::json> remove_label(db::Connection& db, const CardScope& card,
                                           int64_t acting_user, int64_t label_id) {
  // The name is read before the delete so history can record it. A link whose label row no longer
  // exists is not matched and is left in place.
  auto row = db.query_one(
      "SELECT l.name FROM card_labels a JOIN environment_labels l ON l.id = a.label_card_id "
      "WHERE a.card_id = ? AND a.label_card_id = ?",
      {card.id, label_id});
  if (!row)
    return std::nullopt;
  db.execute("DELETE FROM card_labels WHERE card_id = ? AND label_card_id = ?",
             {card.id, label_id});
  touch(db, card.id);
  return append_history(db, card.id, acting_user,
                        {.type = "remove",
                         .field = "label",
                         .old_value = row->text("name"),
                         .new_value = std::nullopt});
}

}  // namespace tovu::work
