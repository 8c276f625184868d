#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovu::work {

// The per-user sidebar layout map: "folder_N" keys map to {position?, is_open?, sort?} (or a bare
// number for a root folder's position), "ambiente_N" keys to a root environment's position; a
// folder's `sort` maps "folder_N" and "ambiente_N" keys to positions inside it.
inline constexpr size_t kMaxSidebarStyleBytes = 64 * 1024;
// Where an entry without a position sorts: after every placed one.
inline constexpr double kUnplacedPosition = 99999;

// Why a map is refused (an unknown key or shape, or over kMaxSidebarStyleBytes serialised), or
// nothing when it keeps the shapes.
std::optional<std::string> sidebar_style_fault(const nlohmann::json& style);

std::string environment_key(int64_t environment_id);
std::string folder_key(int64_t folder_id);

// Environments of one list (the root, or one folder's) in the order the sidebar shows them:
// by their position in the map, unplaced ones last, ties kept in the given order.
std::vector<int64_t> shown_order(const nlohmann::json& style, std::optional<int64_t> folder_id,
                                 const std::vector<int64_t>& environment_ids);

// Takes the environment out of wherever the map placed it, then inserts it at `position`
// (clamped) among `others` (the receiving list's environments in shown order, without it) and
// renumbers that list's environment positions 0..n-1.
void file_environment(nlohmann::json& style, int64_t environment_id,
                      std::optional<int64_t> folder_id, std::vector<int64_t> others,
                      int64_t position);

}  // namespace tovu::work
