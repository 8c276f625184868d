#include "core/health_routes.hpp"

namespace tovu::core {

void register_health_routes(http::Router& router) {
  router.get("/api/health", [](http::Request&) {
    return http::Response::json(
        {{"status", "ok"}, {"name", "tovu-service"}, {"version", kServiceVersion}});
  });
}

}  // namespace tovu::core
