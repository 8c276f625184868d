#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// An environment's explicit members: the list, adding someone or changing their role, and
// removing someone (or leaving).
void register_member_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
