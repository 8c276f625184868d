#pragma once

#include <memory>

#include "app_context.hpp"
#include "db/database.hpp"
#include "http/router.hpp"
#include "work/upload_storage.hpp"

namespace tovu::work {

// Files of "file" fields: stored first under a token only the uploader can use once, then
// attached to an item's field, removed, and served by signed, expiring addresses.
void register_upload_routes(http::Router& router, AppContext& context,
                            std::shared_ptr<const UploadStorage> uploads);

// Forgets spent tokens and removes the files of tokens that expired unused. Answers how many
// files went.
int purge_unattached_uploads(db::Connection& db, const UploadStorage& uploads);

}  // namespace tovu::work
