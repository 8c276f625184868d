#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// An environment's labels (tags): list, create, edit, delete, and those in use for the filter bar.
void register_label_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
