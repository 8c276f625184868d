#pragma once

#include <memory>

#include "app_context.hpp"
#include "http/router.hpp"
#include "work/upload_storage.hpp"

namespace tovu::work {

// Every route of the work area.
// `uploads`: where the files of "file" fields are kept.
void register_work_routes(http::Router& router, AppContext& context,
                          std::shared_ptr<const UploadStorage> uploads);

}  // namespace tovu::work
