#pragma once

#include "http/router.hpp"

namespace tovu::core {

inline constexpr const char* kServiceVersion = "1.0.34";

void register_health_routes(http::Router& router);

}  // namespace tovu::core
