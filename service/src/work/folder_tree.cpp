/*
 * Holds one company's folder parent links in memory, loaded by one query, and answers depth,
 * ancestry and subtree height from them. The constructor fills parents_ (folder to parent) and
 * children_ (parent to its folders) in one pass; path walks upward through parents_, height walks
 * downward through children_. Both walks stop after as many steps as there are folders, so looping
 * stored data ends them early instead of hanging.
 */
#include "work/folder_tree.hpp"

#include <algorithm>

namespace tovu::work {

FolderTree::FolderTree(std::vector<Node> nodes) {
  for (const auto& node : nodes) {
    // A parent id that is not itself among the loaded folders still gets a children_ entry.
    parents_[node.id] = node.parent_id;
    if (node.parent_id)
      children_[*node.parent_id].push_back(node.id);
  }
}

FolderTree FolderTree::load(db::Connection& db, int64_t company_id) {
  std::vector<Node> nodes;
  for (const auto& row :
       db.query("SELECT id, parent_id FROM work_folders WHERE enterprise_id = ?", {company_id}))
    nodes.push_back({row.integer("id"), row.optional_integer("parent_id")});
  return FolderTree(std::move(nodes));
}

std::optional<int64_t> FolderTree::parent_of(int64_t id) const {
  auto found = parents_.find(id);
  // An unknown id and a root folder both give nullopt.
  return found == parents_.end() ? std::nullopt : found->second;
}

// Walks are bounded by the number of folders, so stored data with a loop cannot hang them.
std::vector<int64_t> FolderTree::path(int64_t id) const {
  std::vector<int64_t> path{id};
  // A path holds at most one entry more than there are folders, so the loop ends even on a cycle.
  for (auto parent = parent_of(id); parent && path.size() <= parents_.size();
       parent = parent_of(*parent))
    path.push_back(*parent);
  // The walk collects upward, so it is reversed: C under B under A gives [A, B, C] and depth 2.
  std::reverse(path.begin(), path.end());
  return path;
}

int FolderTree::depth(int64_t id) const {
  return static_cast<int>(path(id).size()) - 1;
}

bool FolderTree::is_within(int64_t id, int64_t ancestor) const {
  const auto above = path(id);
  return std::find(above.begin(), above.end(), ancestor) != above.end();
}

int FolderTree::height(int64_t id) const {
  int height = 0;
  std::vector<std::pair<int64_t, int>> pending{{id, 0}};
  size_t visited = 0;
  // Each pop counts as a visit, capped at the folder count plus one.
  while (!pending.empty() && visited++ <= parents_.size()) {
    auto [folder, level] = pending.back();
    pending.pop_back();
    // level is the distance from the start folder: for A holding B holding C, height(A) is 2.
    height = std::max(height, level);
    if (auto found = children_.find(folder); found != children_.end())
      for (int64_t child : found->second)
        pending.emplace_back(child, level + 1);
  }
  return height;
}

}  // namespace tovu::work
