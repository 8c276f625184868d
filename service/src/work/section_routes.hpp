#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// An environment's sections ("pipeline"): list, create, edit, hide, reorder, list-view column
// order and trash.
void register_section_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
