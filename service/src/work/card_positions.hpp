#pragma once

#include <cstdint>
#include <optional>

#include "db/database.hpp"

namespace tovu::work {

// Positions in a section (`card_pivots.sort_card`) are gapped, so that a move writes one row:
// a placement put between two neighbours takes their midpoint. When two neighbours have no room
// left between them the section is renumbered, inside the caller's transaction.
inline constexpr int64_t kPositionStep = 65536;

// The position strictly between two neighbours (none when the gap is used up). A missing
// neighbour is the section's edge.
std::optional<int64_t> position_between(std::optional<int64_t> before,
                                        std::optional<int64_t> after);

struct SectionPosition {
  int64_t sort_card = 0;
  int64_t index = 0;  // the final index among the placements the viewer sees
};

// The position that makes a placement the `index`-th (from 0) among the placements of
// `pipeline_id` that `viewer` may see, `moving_pivot` left out; beyond the last one (or below
// 0), the end (the start) of the section. Placements hidden from `viewer` keep their positions.
// Call it inside the write transaction that stores the result.
SectionPosition position_at(db::Connection& db, int64_t pipeline_id, int64_t index, int64_t viewer,
                            std::optional<int64_t> moving_pivot = std::nullopt);

// The first and the last position of a section (for new items at the top or the bottom).
int64_t position_first(db::Connection& db, int64_t pipeline_id,
                       std::optional<int64_t> moving_pivot = std::nullopt);
int64_t position_last(db::Connection& db, int64_t pipeline_id,
                      std::optional<int64_t> moving_pivot = std::nullopt);

}  // namespace tovu::work
