#include "core/health_routes.hpp"

namespace tovu::core {

namespace {

// Work items arrive with the work subsystem; until its table exists there are none to count.
http::Response system_card_count(AppContext& context, http::Request&) {
  auto& db = context.db();
  int64_t count = 0;
  if (db.table_exists("cards"))
    count = db.query_one("SELECT COUNT(*) AS n FROM cards")->integer("n");
  return http::Response::json({{"system_card_count", count}, {"success", true}});
}

}  // namespace

void register_health_routes(http::Router& router, AppContext& context) {
  router.get("/api/metrics/system-card-count", bind_context(context, system_card_count));
  router.get("/api/health", [](http::Request&) {
    return http::Response::json(
        {{"status", "ok"}, {"name", "tovu-service"}, {"version", kServiceVersion}});
  });
}

}  // namespace tovu::core
