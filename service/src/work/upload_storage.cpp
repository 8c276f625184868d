/*
 * Builds the upload storage from a data directory and offers two helpers over it: the client's
 * JSON form of a content_input_files row, with a freshly signed address, and removal of stored
 * bytes that waits for the current transaction to commit.
 */
#include "work/upload_storage.hpp"

#include <spdlog/spdlog.h>
#include <chrono>

namespace tovu::work {

std::shared_ptr<const UploadStorage> UploadStorage::in(const std::filesystem::path& data_dir) {
  std::filesystem::create_directories(data_dir / "uploads-incoming");
  return std::make_shared<const UploadStorage>(UploadStorage{
      files::FileStore(data_dir / "uploads"), files::SignedUrls::in_file(data_dir / "file-url-key"),
      data_dir / "uploads-incoming"});
}

nlohmann::json UploadStorage::file_json(const db::Row& row) const {
  const std::string key = row.text("storage_key");
  // Each call signs anew, so the address expires one hour after the response is built, not after
  // the file was stored.
  return {{"id", row.integer("id")},
          {"path", key},
          {"name", row.text("name")},
          {"extension", row.text("extension")},
          {"input_card_id", row.integer("input_card_id")},
          {"content_inputs_id", row.integer("content_input_id")},
          {"size_bytes", row.integer("size_bytes")},
          {"url", urls.url(key, std::chrono::system_clock::now() + std::chrono::hours(1))}};
}

void UploadStorage::remove_after_commit(db::Connection& db, std::vector<std::string> keys) const {
  if (keys.empty())
    return;
  // The lambda holds its own copy of the store and takes ownership of the keys, so it needs
  // nothing from this object after commit; a failed removal is only logged, and the loop goes on
  // with the next key.
  db.after_commit([store = store, keys = std::move(keys)] {
    for (const auto& key : keys) {
      try {
        store.remove(key);
      } catch (const std::exception& error) {
        spdlog::warn("stored file {} not removed: {}", key, error.what());
      }
    }
  });
}

}  // namespace tovu::work
