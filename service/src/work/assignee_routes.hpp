#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// An item's assignees: add, remove, hand over.
void register_assignee_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
