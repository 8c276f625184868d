/*
 * Computes gapped `sort_card` values so that placing an item at an index of a section writes only
 * one row. position_at counts the index only among placements the viewer may see and finds the
 * visible placement now at that index. It then takes the midpoint between that placement and
 * whichever placement, hidden or not, sits just before it. When that gap is used up,
 * renumber_section rewrites the whole section and the neighbour is read again. The moving
 * placement is left out of every query, so its old position never counts as a neighbour.
 */
#include "work/card_positions.hpp"

#include <string>
#include <vector>

#include "work/card_access.hpp"

namespace tovu::work {

namespace {

// A placement's id and position; the id breaks ties between equal positions when looking for the
// placement just before it.
struct Neighbour {
  int64_t id = 0;
  int64_t sort_card = 0;
};

// Placements are ordered by position, then id, so that equal positions still have one order.
std::optional<Neighbour> visible_at(db::Connection& db, int64_t pipeline_id, int64_t index,
                                    int64_t viewer, int64_t moving_pivot) {
  // Bound values follow the placeholders' order in the SQL text: section and moving id, then
  // whatever the visibility condition appends, then the OFFSET.
  std::vector<db::Value> params{pipeline_id, moving_pivot};
  const std::string condition = visible_card_condition("c", viewer, params);
  // OFFSET skips the first `index` visible placements, so the row returned is the one the moved
  // placement will sit in front of.
  params.emplace_back(index);
  auto row = db.query_one(
      "SELECT p.id, p.sort_card FROM card_pivots p JOIN cards c ON c.id = p.card_id "
      "WHERE p.pipeline_id = ? AND p.id <> ? AND " +
          condition + " ORDER BY p.sort_card, p.id LIMIT 1 OFFSET ?",
      params);
  if (!row)
    return std::nullopt;
  return Neighbour{row->integer("id"), row->integer("sort_card")};
}

// Counts the visible placements other than the moving one; position_at reports this as the final
// index when the target lies past the end.
int64_t visible_count(db::Connection& db, int64_t pipeline_id, int64_t viewer,
                      int64_t moving_pivot) {
  std::vector<db::Value> params{pipeline_id, moving_pivot};
  const std::string condition = visible_card_condition("c", viewer, params);
  return db
      .query_one(
          "SELECT COUNT(*) AS n FROM card_pivots p JOIN cards c ON c.id = p.card_id "
          "WHERE p.pipeline_id = ? AND p.id <> ? AND " +
              condition,
          params)
      ->integer("n");
}

// The placement just before `next` in the section, hidden or not.
std::optional<int64_t> position_before(db::Connection& db, int64_t pipeline_id,
                                       const Neighbour& next, int64_t moving_pivot) {
  // The predecessor is taken in the full (sort_card, id) order, so a hidden placement just before
  // `next` stays before the moved one.
  auto row = db.query_one(
      "SELECT sort_card FROM card_pivots WHERE pipeline_id = ? AND id <> ? AND "
      "(sort_card < ? OR (sort_card = ? AND id < ?)) ORDER BY sort_card DESC, id DESC LIMIT 1",
      {pipeline_id, moving_pivot, next.sort_card, next.sort_card, next.id});
  if (!row)
    return std::nullopt;
  return row->integer("sort_card");
}

// Spreads the section's positions evenly again, keeping its order.
void renumber_section(db::Connection& db, int64_t pipeline_id, int64_t moving_pivot) {
  const auto rows = db.query(
      "SELECT id FROM card_pivots WHERE pipeline_id = ? AND id <> ? ORDER BY sort_card, id",
      {pipeline_id, moving_pivot});
  // With three remaining placements the new positions are 65536, 131072 and 196608; the moving
  // placement is skipped and keeps its old value until the caller writes the new one.
  int64_t position = 0;
  for (const auto& row : rows) {
    position += kPositionStep;
    db.execute("UPDATE card_pivots SET sort_card = ? WHERE id = ?", {position, row.integer("id")});
  }
}

}  // namespace

std::optional<int64_t> position_between(std::optional<int64_t> before,
                                        std::optional<int64_t> after) {
  // An empty section gives 65536; only after = 65536 gives 0; only before = 131072 gives 196608.
  if (!before && !after)
    return kPositionStep;
  if (!before)
    return *after - kPositionStep;
  if (!after)
    return *before + kPositionStep;
  // A gap of 0 or 1 has no integer strictly inside it; before = 10 and after = 12 give 11, and
  // 65536 and 131072 give 98304.
  if (*after - *before < 2)
    return std::nullopt;
  return *before + (*after - *before) / 2;
}

int64_t position_first(db::Connection& db, int64_t pipeline_id,
                       std::optional<int64_t> moving_pivot) {
  // MIN over no rows is NULL, which position_between treats as an empty section. A missing moving
  // pivot binds 0 for `id <> ?`.
  auto row = db.query_one(
      "SELECT MIN(sort_card) AS edge FROM card_pivots WHERE pipeline_id = ? AND id <> ?",
      {pipeline_id, moving_pivot.value_or(0)});
  return *position_between(std::nullopt, row->optional_integer("edge"));
}

int64_t position_last(db::Connection& db, int64_t pipeline_id,
                      std::optional<int64_t> moving_pivot) {
  auto row = db.query_one(
      "SELECT MAX(sort_card) AS edge FROM card_pivots WHERE pipeline_id = ? AND id <> ?",
      {pipeline_id, moving_pivot.value_or(0)});
  return *position_between(row->optional_integer("edge"), std::nullopt);
}

SectionPosition position_at(db::Connection& db, int64_t pipeline_id, int64_t index, int64_t viewer,
                            std::optional<int64_t> moving_pivot) {
  const int64_t moving = moving_pivot.value_or(0);
  if (index <= 0)
    return {position_first(db, pipeline_id, moving_pivot), 0};
  auto next = visible_at(db, pipeline_id, index, viewer, moving);
  if (!next)
    return {position_last(db, pipeline_id, moving_pivot),
            visible_count(db, pipeline_id, viewer, moving)};
  if (auto between =
          position_between(position_before(db, pipeline_id, *next, moving), next->sort_card))
    return {*between, index};
  // No room left between the neighbours: rare, so the whole section is spread again.
  renumber_section(db, pipeline_id, moving);
  // Renumbering changed the stored positions, so the neighbour is read again before taking the
  // midpoint of the widened gap.
  next = visible_at(db, pipeline_id, index, viewer, moving);
  return {*position_between(position_before(db, pipeline_id, *next, moving), next->sort_card),
          index};
}

}  // namespace tovu::work
