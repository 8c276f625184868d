#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Environments: lists, the record by uuid, create (or replace the last one), edit, icon,
// WhatsApp distribution, visibility and trash.
void register_environment_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
