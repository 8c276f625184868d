#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Sharing an item into other environments: add a placement, change its section, remove it.
void register_placement_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
