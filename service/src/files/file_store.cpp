/*
 * Stores files by key as plain files under one root directory. Every key is checked through
 * path_of before any file is touched.
 */
#include "files/file_store.hpp"

#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "auth/crypto.hpp"

namespace tovu::files {

bool FileStore::is_valid_key(std::string_view key) {
  // A leading dot rules out ".", ".." and the .draft- names that put writes. Having no separator
  // or NUL keeps a key inside the root.
  return !key.empty() && key.size() <= 200 && key.front() != '.' &&
         key.find_first_of("/\\") == std::string_view::npos &&
         key.find('\0') == std::string_view::npos;
}

std::filesystem::path FileStore::path_of(std::string_view key) const {
  if (!is_valid_key(key))
    throw std::invalid_argument("not a stored file's name: " + std::string(key));
  return root_ / std::string(key);
}

void FileStore::put(std::string_view key, std::string_view bytes) const {
  const auto target = path_of(key);
  std::filesystem::create_directories(root_);
  // The draft sits beside the target, so the rename stays within one directory and replaces the
  // old file in one step.
  const auto draft = root_ / (".draft-" + auth::random_token(12));
  {
    std::ofstream out(draft, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first makes a failed write show in the stream state while the draft can still be
    // removed.
    out.flush();
    if (!out) {
      std::filesystem::remove(draft);
      throw std::runtime_error("cannot store " + std::string(key));
    }
  }
  std::filesystem::rename(draft, target);
}

std::optional<std::string> FileStore::get(std::string_view key) const {
  std::ifstream in(path_of(key), std::ios::binary);
  // A file that cannot be opened reads as absent.
  if (!in)
    return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return std::move(contents).str();
}

void FileStore::remove(std::string_view key) const {
  std::filesystem::remove(path_of(key));
}

}  // namespace tovu::files
