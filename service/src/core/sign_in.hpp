#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_context.hpp"
#include "http/message.hpp"

namespace tovu::core {

inline constexpr int kRecoveryDays = 30;

// The sign-in result: `user`, `token`, `role` (in the user's current company), `permissions`,
// `preferences`. Issues the token; runs inside the caller's transaction.
nlohmann::json sign_in_result(db::Connection& db, int64_t user_id);

// "en" when the request's language begins with "en", else "pt-BR".
std::string request_language(const http::Request& request, const nlohmann::json& body);

// Throws 429 when the key went over its limit.
void limit_or_throw(AppContext& context, const std::string& key, size_t limit,
                    std::chrono::seconds window);

std::string client_link(const AppContext& context, const std::string& path_and_query);

// An answer to a password check, held as long as the account's failures ask
// (auth::PasswordGuard::check).
http::Response held(http::Response response, std::chrono::milliseconds hold);

}  // namespace tovu::core
