#pragma once

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::core {

// Sign-up, sign-in, the signed-in user, e-mail and phone verification.
void register_account_routes(http::Router& router, AppContext& context);
// Forgotten password and recovery of an account being deleted, with the jobs that mail their
// codes.
void register_recovery_routes(http::Router& router, AppContext& context);

}  // namespace tovu::core
