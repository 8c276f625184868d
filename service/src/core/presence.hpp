#pragma once

#include <chrono>
#include <string>

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::core {

// Activity pings, per-tab presence heartbeats and the availability status ("online", "absent",
// "offline"); every change of status is announced as `toggle.user.status` on each company of
// the user.
void register_presence_routes(http::Router& router, AppContext& context);

// Drops connections silent for longer than `silence`; a user whose last connection went becomes
// "offline". Called periodically by the service.
void sweep_silent_connections(AppContext& context, std::chrono::seconds silence);

// Notification preferences: GET and POST /user-preferences.
void register_user_preference_routes(http::Router& router, AppContext& context);

}  // namespace tovu::core
