#pragma once

#include <memory>

#include "app_context.hpp"
#include "http/router.hpp"
#include "work/upload_storage.hpp"

namespace tovu::work {

// An environment's custom fields: definitions, their options and where they show, the fields
// shown as subtask columns, and whether the detail hides empty fields.
void register_field_routes(http::Router& router, AppContext& context,
                           std::shared_ptr<const UploadStorage> uploads);

}  // namespace tovu::work
