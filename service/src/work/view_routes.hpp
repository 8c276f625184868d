#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// The views an environment offers (1 kanban, 2 list, 3 calendar, 4 charts): list, enable,
// disable. The kanban always stays.
void register_view_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
