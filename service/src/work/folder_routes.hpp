#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Creating, editing, nesting and deleting folders, and filing environments into them.
void register_folder_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
