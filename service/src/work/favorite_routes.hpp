#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// The caller's favourite environments.
void register_favorite_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
