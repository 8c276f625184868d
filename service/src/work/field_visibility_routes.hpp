#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Where an environment shows each item field: PUT /environment/{id}/field-visibility.
void register_field_visibility_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
