#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Dragging a placement to an index of a section (PUT /card/order).
void register_card_order_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
