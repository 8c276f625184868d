#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Every route of the work area.
void register_work_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
