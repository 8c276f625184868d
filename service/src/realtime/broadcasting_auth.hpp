#pragma once

#include "app_context.hpp"
#include "http/router.hpp"
#include "realtime/realtime_server.hpp"

namespace tovu::realtime {

// POST /api/broadcasting/auth: the signed-in caller's authorisation to join a private or
// presence channel, as the protocol's record (`auth` and `channel_data`, which names the
// user on private channels too), when the channel rules let the caller in; 401 without a valid
// token, 403 for a channel the caller may not join. Takes a JSON or a form body with socket_id and
// channel_name.
void register_broadcasting_auth(http::Router& router, AppContext& context,
                                const RealtimeServer& realtime);

}  // namespace tovu::realtime
