#pragma once

#include <memory>

#include "app_context.hpp"
#include "http/router.hpp"
#include "work/upload_storage.hpp"

namespace tovu::work {

// The values of custom fields on items: read, write, clear, and the items a relation field may
// link.
void register_field_value_routes(http::Router& router, AppContext& context,
                                 std::shared_ptr<const UploadStorage> uploads);

}  // namespace tovu::work
