#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/json.h"

namespace tovu::plugins {

// Why a store operation failed; the text is what the page's promise rejects with.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces `path` with `bytes` so that, whatever happens meanwhile (a crash, a full disk), the
// file holds either its previous content or the new one: a temporary file in the same directory,
// fsync, rename over the target, fsync of the directory. Creates the directory when missing. The
// file gets `mode`, whatever the umask. Throws StoreError.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                           unsigned mode = 0600);

// True for a plain file name the store may use: not empty, no separator, not "." or "..", no
// control characters.
bool valid_store_name(std::string_view name);

// One named store: a JSON object of keys and values in memory, saved to its file as a whole.
// Mutations save at once when auto-saving. Every failure throws StoreError.
class KvStore {
 public:
  // Reads the file, or starts empty when there is none; refuses a file that cannot be read or
  // does not hold a JSON object.
  KvStore(std::filesystem::path path, bool auto_save);

  shell::Json get(std::string_view key) const;  // null when absent
  bool has(std::string_view key) const;
  void set(std::string_view key, shell::Json value);
  bool erase(std::string_view key);  // whether the key existed
  shell::Json keys() const;
  shell::Json values() const;
  shell::Json entries() const;  // [[key, value], ...]
  std::size_t length() const { return entries_.size(); }
  void clear();
  void reset();   // back to the empty store (this store has no defaults)
  void reload();  // reads the file again, dropping unsaved changes
  void save() const;

  bool auto_save() const { return auto_save_; }
  void set_auto_save(bool on) { auto_save_ = on; }
  const std::filesystem::path& path() const { return path_; }

 private:
  void changed();

  std::filesystem::path path_;
  bool auto_save_;
  shell::Json entries_ = shell::Json::object();
};

// The stores of one directory by file name, each loaded on first use and kept for the run.
class KvStores {
 public:
  explicit KvStores(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // Loads the named store unless it is loaded already; `auto_save` (default on) applies either
  // way. Throws StoreError for a refused name or an unreadable file.
  KvStore& load(std::string_view name, std::optional<bool> auto_save = std::nullopt);

 private:
  std::filesystem::path directory_;
  std::map<std::string, KvStore, std::less<>> stores_;
};

// `$XDG_DATA_HOME/<app id>/`: where store names resolve.
std::filesystem::path default_store_directory(std::string_view app_id);

}  // namespace tovu::plugins
