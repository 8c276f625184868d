#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::files {

// Where stored files (uploads, release packages) live: a directory of the data directory, and
// for several instances one directory they all mount. Keys are the service's own names, never
// paths from outside: a key with a separator or a leading dot is refused.
class FileStore {
 public:
  explicit FileStore(std::filesystem::path root) : root_(std::move(root)) {}

  // Written whole under a draft name and renamed into place: readers on any instance see the old
  // file or the new one, never part of it.
  void put(std::string_view key, std::string_view bytes) const;
  std::optional<std::string> get(std::string_view key) const;
  void remove(std::string_view key) const;

  static bool is_valid_key(std::string_view key);

 private:
  std::filesystem::path path_of(std::string_view key) const;
  std::filesystem::path root_;
};

}  // namespace tovu::files
