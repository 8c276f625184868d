#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.hpp"
#include "files/file_store.hpp"
#include "files/signed_urls.hpp"

namespace tovu::work {

// Where files of "file" fields live and how their addresses are signed.
struct UploadStorage {
  files::FileStore store;
  files::SignedUrls urls;
  std::filesystem::path incoming;  // request bodies' files while they are read

  // All in the data directory: the files under "uploads", the signing key in "file-url-key".
  static std::shared_ptr<const UploadStorage> in(const std::filesystem::path& data_dir);

  // A stored file as the client reads it: {id, path, name, extension, input_card_id,
  // content_inputs_id, size_bytes, url}, with a signed address good for an hour. `row` holds the
  // columns of content_input_files.
  nlohmann::json file_json(const db::Row& row) const;

  // Removes stored bytes once the open transaction commits, so that a rollback keeps them.
  void remove_after_commit(db::Connection& db, std::vector<std::string> keys) const;
};

}  // namespace tovu::work
