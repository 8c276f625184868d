#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app_context.hpp"
#include "http/message.hpp"

namespace tovu::auth {

struct CurrentUser {
  int64_t id = 0;
  std::string name;
  std::string email;
  std::string status;
  std::optional<std::string> away_type;
  std::optional<std::string> avatar_url;
  bool email_verified = false;
};

// The company named by X-Enterprise-Id, checked against the caller's membership.
struct CompanyScope {
  int64_t id = 0;
  std::string uuid;
  std::string role;  // "owner", "manager" or "member"
};

struct Caller {
  CurrentUser user;
  std::optional<CompanyScope> company;
  std::string token_hash;
};

// Issues a new bearer token for the user; only its hash is stored.
std::string issue_token(db::Connection& db, int64_t user_id);
std::optional<std::string> bearer_token(const http::Request& request);

// The user of the request's bearer token; HttpError 401 without a valid one.
CurrentUser require_user(AppContext& context, const http::Request& request);
// require_user plus the scope headers: a company the caller does not belong to answers 403.
// The paths the client sends without scope headers skip that check.
Caller authenticate(AppContext& context, const http::Request& request);
bool is_scope_header_exception(std::string_view path);

// The caller's role in a company, or nothing when not a member.
std::optional<std::string> company_role(AppContext& context, int64_t user_id, int64_t company_id);

}  // namespace tovu::auth
