#include "work/work_routes.hpp"

namespace tovu::work {

void register_work_routes(http::Router& router, AppContext& context) {
  (void)router;
  (void)context;
}

}  // namespace tovu::work
