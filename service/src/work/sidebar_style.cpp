/*
 * Validates, reads and rewrites the per-user sidebar layout map held as JSON. key_kind and
 * folder_entry_fault check shapes on behalf of sidebar_style_fault. position_of reads one
 * position, from the root map or from a folder's sort object, and shown_order uses it to order a
 * list. file_environment moves an environment by erasing its key everywhere and renumbering the
 * receiving list, building the folder's entry through folder_entry when needed.
 */
#include "work/sidebar_style.hpp"

#include <algorithm>
#include <string_view>

namespace tovu::work {

using nlohmann::json;

namespace {

// "folder_N" or "ambiente_N" with N a record id; the prefix it has, or nothing.
std::optional<std::string_view> key_kind(std::string_view key) {
  // The first prefix that matches decides the result; a key with neither prefix is refused.
  for (std::string_view prefix : {"folder_", "ambiente_"}) {
    if (!key.starts_with(prefix))
      continue;
    const auto id = key.substr(prefix.size());
    // At most 18 digits keeps the id within int64_t, and banning a leading zero leaves one
    // spelling per id: "folder_12" passes, while "folder_012" and "folder_" do not.
    const bool is_id =
        !id.empty() && id.size() <= 18 && id.front() != '0' &&
        std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
    return is_id ? std::optional(prefix) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> folder_entry_fault(const std::string& key, const json& entry) {
  if (entry.is_number())
    return std::nullopt;
  if (!entry.is_object())
    return key + " deve ser um número ou um objeto.";
  // A position must be a number and is_open must be a boolean; otherwise the member falls through
  // to the not-accepted message. A sort object may hold only folder_ or ambiente_ keys with
  // numeric values.
  for (const auto& [name, value] : entry.items()) {
    if (name == "position" && value.is_number())
      continue;
    if (name == "is_open" && value.is_boolean())
      continue;
    if (name != "sort")
      return key + "." + name + " não é aceito.";
    if (!value.is_object())
      return key + ".sort deve ser um objeto.";
    for (const auto& [inner, position] : value.items()) {
      if (!key_kind(inner))
        return key + ".sort." + inner + " não é uma chave aceita.";
      if (!position.is_number())
        return key + ".sort." + inner + " deve ser um número.";
    }
  }
  return std::nullopt;
}

std::optional<double> position_of(const json& style, std::optional<int64_t> folder_id,
                                  const std::string& key) {
  // Without a folder id the root map itself is the list. With one, any missing or wrongly shaped
  // step yields nothing, so the environment sorts as unplaced.
  const json* list = &style;
  if (folder_id) {
    auto folder = style.find(folder_key(*folder_id));
    if (folder == style.end() || !folder->is_object())
      return std::nullopt;
    auto sort = folder->find("sort");
    if (sort == folder->end() || !sort->is_object())
      return std::nullopt;
    list = &*sort;
  }
  auto found = list->find(key);
  if (found == list->end() || !found->is_number())
    return std::nullopt;
  return found->get<double>();
}

// The folder's entry as an object with a `sort` object, made so when missing or a bare number.
json& folder_entry(json& style, int64_t folder_id) {
  // operator[] creates the key as null when it is missing. A bare number 3 becomes
  // {"position":3,"is_open":true,"sort":{}}, which keeps the folder's own position.
  json& entry = style[folder_key(folder_id)];
  if (entry.is_number())
    entry = json{{"position", entry}, {"is_open", true}, {"sort", json::object()}};
  else if (!entry.is_object())
    entry = json{{"is_open", true}, {"sort", json::object()}};
  if (!entry.contains("sort") || !entry["sort"].is_object())
    entry["sort"] = json::object();
  return entry;
}

}  // namespace

std::string environment_key(int64_t environment_id) {
  return "ambiente_" + std::to_string(environment_id);
}

std::string folder_key(int64_t folder_id) {
  return "folder_" + std::to_string(folder_id);
}

std::optional<std::string> sidebar_style_fault(const json& style) {
  if (!style.is_object())
    return "O mapa da barra lateral deve ser um objeto.";
  for (const auto& [key, value] : style.items()) {
    const auto kind = key_kind(key);
    if (!kind)
      return key + " não é uma chave aceita.";
    if (*kind == "ambiente_" && !value.is_number())
      return key + " deve ser um número.";
    if (*kind == "folder_") {
      if (auto fault = folder_entry_fault(key, value))
        return fault;
    }
  }
  // The size is checked on the compact dump, after the shapes, so the limit applies to the same
  // text save_sidebar_style stores.
  if (style.dump().size() > kMaxSidebarStyleBytes)
    return "O mapa da barra lateral passa de 64 KiB.";
  return std::nullopt;
}

std::vector<int64_t> shown_order(const json& style, std::optional<int64_t> folder_id,
                                 const std::vector<int64_t>& environment_ids) {
  // Example: ids 5, 7 and 9, with only ambiente_7 placed at 0, get positions 99999, 0 and 99999,
  // giving the order 7, 5, 9. stable_sort keeps 5 ahead of 9.
  std::vector<std::pair<double, int64_t>> placed;
  for (int64_t id : environment_ids)
    placed.emplace_back(
        position_of(style, folder_id, environment_key(id)).value_or(kUnplacedPosition), id);
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int64_t> order;
  for (const auto& entry : placed)
    order.push_back(entry.second);
  return order;
}

void file_environment(json& style, int64_t environment_id, std::optional<int64_t> folder_id,
                      std::vector<int64_t> others, int64_t position) {
  const std::string key = environment_key(environment_id);
  // The key is erased from the root and from every folder's sort, so afterwards the environment is
  // placed in one list only.
  style.erase(key);
  for (auto& [name, entry] : style.items()) {
    if (name.starts_with("folder_") && entry.is_object() && entry.contains("sort") &&
        entry["sort"].is_object())
      entry["sort"].erase(key);
  }
  std::erase(others, environment_id);
  // Example: others 3 and 4, with environment 8 at position 5, clamps to index 2 and gives 3, 4, 8
  // numbered 0, 1, 2. A negative position puts the environment first.
  const auto at = std::clamp<int64_t>(position, 0, static_cast<int64_t>(others.size()));
  others.insert(others.begin() + at, environment_id);
  json& list = folder_id ? folder_entry(style, *folder_id)["sort"] : style;
  // Only the listed environments are renumbered; folder_ keys in the same list keep their stored
  // positions.
  for (size_t index = 0; index < others.size(); ++index)
    list[environment_key(others[index])] = index;
}

}  // namespace tovu::work
