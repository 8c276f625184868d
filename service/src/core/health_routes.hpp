#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::core {

inline constexpr const char* kServiceVersion = "1.0.34";

// The service's health, and the public live counter of the sign-in screen.
void register_health_routes(http::Router& router, AppContext& context);

}  // namespace tovu::core
