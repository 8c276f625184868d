#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::core {

// Company details, creation, the user's companies, switching and last-company tracking.
void register_company_routes(http::Router& router, AppContext& context);
// Language, theme, per-company layout and avatar colour.
void register_preference_routes(http::Router& router, AppContext& context);

}  // namespace tovu::core
