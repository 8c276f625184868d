#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "db/database.hpp"

namespace tovu::work {

// The sidebar shows folders down to this depth (root folders are at 0); deeper ones would vanish
// from it, so no folder may sit deeper.
inline constexpr int kMaxFolderDepth = 3;

// The shape of one company's folders: who holds whom.
class FolderTree {
 public:
  struct Node {
    int64_t id = 0;
    std::optional<int64_t> parent_id;
  };

  explicit FolderTree(std::vector<Node> nodes);
  // Every folder of the company, read inside the caller's transaction.
  static FolderTree load(db::Connection& db, int64_t company_id);

  bool contains(int64_t id) const { return parents_.contains(id); }
  // How many folders hold this one (0 at the root).
  int depth(int64_t id) const;
  // How many levels hang below this folder (0 without sub-folders).
  int height(int64_t id) const;
  // Whether `id` is `ancestor` itself or lies anywhere below it.
  bool is_within(int64_t id, int64_t ancestor) const;
  // The folder's path, root first, ending with the folder itself.
  std::vector<int64_t> path(int64_t id) const;

 private:
  std::optional<int64_t> parent_of(int64_t id) const;

  std::unordered_map<int64_t, std::optional<int64_t>> parents_;
  std::unordered_map<int64_t, std::vector<int64_t>> children_;
};

}  // namespace tovu::work
