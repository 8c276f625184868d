#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// The list's selection bar: one action over many items, each item authorised and changed alone.
void register_bulk_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
