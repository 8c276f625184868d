#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Moving an item (and its subtree) to another environment, or under another item.
void register_card_move_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
