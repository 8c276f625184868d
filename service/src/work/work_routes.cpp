/*
 * Collects the work area's route groups behind one call: register_work_routes hands the same
 * router and application context to each group's register function in turn, so every group's
 * handlers land on one router and share one context.
 */
#include "work/work_routes.hpp"

#include "work/card_routes.hpp"
#include "work/assignee_routes.hpp"
#include "work/bulk_routes.hpp"
#include "work/card_label_routes.hpp"
#include "work/card_move_routes.hpp"
#include "work/card_order_routes.hpp"
#include "work/card_status_routes.hpp"
#include "work/environment_routes.hpp"
#include "work/favorite_routes.hpp"
#include "work/field_visibility_routes.hpp"
#include "work/folder_routes.hpp"
#include "work/label_routes.hpp"
#include "work/member_routes.hpp"
#include "work/placement_routes.hpp"
#include "work/section_routes.hpp"
#include "work/sidebar_routes.hpp"
#include "work/view_routes.hpp"

namespace tovu::work {

// Each group is called exactly once, in the listed order, with the same router and context; a
// group left out of this list gets no routes through this function.
void register_work_routes(http::Router& router, AppContext& context) {
  register_environment_routes(router, context);
  register_member_routes(router, context);
  register_view_routes(router, context);
  register_section_routes(router, context);
  register_label_routes(router, context);
  register_field_visibility_routes(router, context);
  register_folder_routes(router, context);
  register_sidebar_routes(router, context);
  register_favorite_routes(router, context);
  register_card_routes(router, context);
  register_card_write_routes(router, context);
  register_card_order_routes(router, context);
  register_card_status_routes(router, context);
  register_placement_routes(router, context);
  register_card_move_routes(router, context);
  register_assignee_routes(router, context);
  register_card_label_routes(router, context);
  register_bulk_routes(router, context);
}

}  // namespace tovu::work
