#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Completing, starting and reopening items, and their open descendants.
void register_card_status_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
