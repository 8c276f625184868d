#include "work/work_routes.hpp"

#include "work/environment_routes.hpp"
#include "work/member_routes.hpp"
#include "work/view_routes.hpp"

namespace tovu::work {

void register_work_routes(http::Router& router, AppContext& context) {
  register_environment_routes(router, context);
  register_member_routes(router, context);
  register_view_routes(router, context);
}

}  // namespace tovu::work
