#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// The sidebar answer (GET /folder), one folder's page, and the caller's stored layout map.
void register_sidebar_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
