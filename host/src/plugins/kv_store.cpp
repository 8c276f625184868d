/*
 * Keeps named JSON-object stores in memory and persists each one whole through an atomic file
 * replacement. KvStores resolves a validated name inside its directory and builds the KvStore on
 * first use, which reads the file. It then sweeps temporary files left by interrupted writes.
 * Every mutation goes through changed(), which saves when auto-saving. write_file_atomically is
 * the writer, and it reports each failure as StoreError.
 */
#include "plugins/kv_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace tovu::plugins {
namespace {

using shell::Json;

std::string errno_text(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

// Closes a file descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands ownership back so the caller can close the descriptor itself and check the result; the
  // destructor then does nothing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Json read_store_file(const std::filesystem::path& path) {
  std::error_code error;
  // A missing file is an empty store; an error while checking existence is not treated as missing.
  if (!std::filesystem::exists(path, error)) {
    if (error) {
      throw StoreError("cannot read the store " + path.string() + ": " + error.message());
    }
    return Json::object();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (!in || !(text << in.rdbuf())) {
    // An empty file reads as an empty stream too; only a real failure lands here.
    if (std::filesystem::file_size(path, error) != 0 || error) {
      throw StoreError("cannot read the store " + path.string());
    }
  }
  // Parsing without exceptions turns bad JSON into a discarded value, so bad text and a non-object
  // such as [1] both end in the same StoreError.
  Json parsed = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    throw StoreError("the store " + path.string() + " does not hold a JSON object");
  }
  return parsed;
}

// Temporary files of writes to `path` are ".<name>." and six random characters.
std::string temporary_prefix(const std::filesystem::path& path) {
  std::string prefix = path.filename().string();
  prefix.insert(0, 1, '.');
  prefix.push_back('.');
  return prefix;
}

// Temporary files that writes a crash interrupted left behind.
void remove_interrupted_writes(const std::filesystem::path& path) {
  const std::string prefix = temporary_prefix(path);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    // Matching exact length as well as prefix spares a file such as ".settings.json.bak" next to
    // settings.json; errors, including a missing directory, are ignored.
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                           unsigned mode) {
  // A bare file name resolves in the working directory, so the directory created and later flushed
  // is ".".
  const std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    throw StoreError("cannot create " + dir.string() + ": " + error.message());
  }
  std::string tmp = (dir / (temporary_prefix(path) + "XXXXXX")).string();
  // The temporary file starts at 0600, and g_mkstemp_full replaces the XXXXXX in tmp in place, so
  // tmp then names the real file.
  Fd fd(g_mkstemp_full(tmp.data(), O_WRONLY | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    throw StoreError(errno_text("cannot create a temporary file for", path, errno));
  }
  // From here on a failure removes the temporary file; the target stays as it was.
  const auto fail = [&tmp](const std::string& message) {
    ::unlink(tmp.c_str());
    throw StoreError(message);
  };
  std::size_t done = 0;
  // write may store fewer bytes than asked, so the loop continues from the last offset; an
  // interrupted call is retried.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      fail(errno_text("cannot write", path, errno));
    }
    done += static_cast<std::size_t>(n);
  }
  // fchmod sets the final mode exactly, unaffected by the umask, before the file becomes visible
  // under its name.
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
    fail(errno_text("cannot set the mode of", path, errno));
  }
  if (::fsync(fd.get()) != 0) {
    fail(errno_text("cannot flush", path, errno));
  }
  // The descriptor is released first so the close result can be checked; a deferred write error
  // can surface only here.
  if (::close(fd.release()) != 0) {
    fail(errno_text("cannot close", path, errno));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    fail(errno_text("cannot replace", path, errno));
  }
  // The rename itself must reach the disk, or a crash could bring back the old name.
  const Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0 || ::fsync(dir_fd.get()) != 0) {
    // This throw comes after the rename, so the target already holds the new bytes.
    throw StoreError(errno_text("cannot flush the directory of", path, errno));
  }
}

bool valid_store_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) {
      return false;
    }
  }
  return name.find("..") == std::string_view::npos;
}

KvStore::KvStore(std::filesystem::path path, bool auto_save)
    : path_(std::move(path)), auto_save_(auto_save), entries_(read_store_file(path_)) {}

Json KvStore::get(std::string_view key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? Json(nullptr) : *found;
}

bool KvStore::has(std::string_view key) const {
  return entries_.contains(key);
}

void KvStore::set(std::string_view key, Json value) {
  // The in-memory entry changes before the save, so a failed save leaves the change in memory
  // while the error propagates.
  entries_[std::string(key)] = std::move(value);
  changed();
}

bool KvStore::erase(std::string_view key) {
  const bool existed = entries_.erase(std::string(key)) > 0;
  if (existed) {
    changed();
  }
  return existed;
}

Json KvStore::keys() const {
  Json out = Json::array();
  for (const auto& [key, value] : entries_.items()) {
    out.push_back(key);
  }
  return out;
}

Json KvStore::values() const {
  Json out = Json::array();
  for (const auto& [key, value] : entries_.items()) {
    out.push_back(value);
  }
  return out;
}

Json KvStore::entries() const {
  Json out = Json::array();
  for (const auto& [key, value] : entries_.items()) {
    out.push_back(Json::array({key, value}));
  }
  return out;
}

void KvStore::clear() {
  entries_ = Json::object();
  changed();
}

void KvStore::reset() {
  clear();
}

void KvStore::reload() {
  entries_ = read_store_file(path_);
}

void KvStore::save() const {
  // Pretty-printed with a two-space indent and a trailing newline; invalid UTF-8 in strings is
  // replaced rather than making dump throw.
  write_file_atomically(path_, entries_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

void KvStore::changed() {
  if (auto_save_) {
    save();
  }
}

KvStore& KvStores::load(std::string_view name, std::optional<bool> auto_save) {
  if (!valid_store_name(name)) {
    throw StoreError("refused store path `" + std::string(name) +
                     "`: only a plain file name is allowed");
  }
  auto found = stores_.find(name);
  if (found == stores_.end()) {
    const std::filesystem::path path = directory_ / std::string(name);
    // A store is cached only after its file reads successfully, so a failed load is retried on the
    // next call. std::map keeps returned references valid as other stores are added.
    found = stores_.emplace(std::string(name), KvStore(path, true)).first;
    remove_interrupted_writes(path);
  }
  // A nullopt leaves the current auto-save setting as it is.
  if (auto_save) {
    found->second.set_auto_save(*auto_save);
  }
  return found->second;
}

std::filesystem::path default_store_directory(std::string_view app_id) {
  return std::filesystem::path(g_get_user_data_dir()) / std::string(app_id);
}

}  // namespace tovu::plugins
