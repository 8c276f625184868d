#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::work {

// Items: create (in an environment or private), read, the company's item picker, counters,
// the environments and sections an item may be shared into, and a section's page.
void register_card_routes(http::Router& router, AppContext& context);

// Items: general and single-field updates, dates, visibility and deletion to the trash.
void register_card_write_routes(http::Router& router, AppContext& context);

}  // namespace tovu::work
