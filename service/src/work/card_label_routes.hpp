#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Putting labels on an item and taking them off.
void register_card_label_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
