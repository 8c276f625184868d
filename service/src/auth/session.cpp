#include "auth/session.hpp"

#include "auth/crypto.hpp"
#include "db/clock.hpp"
#include "http/http_error.hpp"
#include "http/router.hpp"

namespace tovu::auth {

std::string issue_token(db::Connection& db, int64_t user_id) {
  const std::string token = random_token(32);
  db.execute("INSERT INTO access_tokens (user_id, token_hash, created_at) VALUES (?, ?, ?)",
             {user_id, sha256_hex(token), db::now_timestamp()});
  return token;
}

std::optional<std::string> bearer_token(const http::Request& request) {
  auto header = request.header("Authorization");
  if (!header || header->size() <= 7)
    return std::nullopt;
  if (header->substr(0, 7) != "Bearer " && header->substr(0, 7) != "bearer ")
    return std::nullopt;
  return std::string(header->substr(7));
}

namespace {

const char* kUnauthenticated = "Sessão inválida ou expirada.";

std::pair<CurrentUser, std::string> user_for_token(db::Connection& db,
                                                   const http::Request& request) {
  auto token = bearer_token(request);
  if (!token)
    throw http::HttpError(401, kUnauthenticated);
  const std::string hash = sha256_hex(*token);
  auto row = db.query_one(
      "SELECT u.id, u.name, u.email, u.status, u.away_type, u.profile_photo_path, "
      "u.email_verified_at FROM access_tokens t JOIN users u ON u.id = t.user_id "
      "WHERE t.token_hash = ? AND u.deleted_at IS NULL",
      {hash});
  if (!row)
    throw http::HttpError(401, kUnauthenticated);
  CurrentUser user{row->integer("id"),
                   row->text("name"),
                   row->text("email"),
                   row->text("status"),
                   row->optional_text("away_type"),
                   row->optional_text("profile_photo_path"),
                   !row->is_null("email_verified_at")};
  return {std::move(user), hash};
}

}  // namespace

CurrentUser require_user(AppContext& context, const http::Request& request) {
  return user_for_token(context.db(), request).first;
}

bool is_scope_header_exception(std::string_view path) {
  if (path.starts_with("/api"))
    path.remove_prefix(4);
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  for (std::string_view exact : {"/auth", "/auth/authenticated", "/user", "/user-language",
                                 "/users/last-enterprise", "/users/verify-currents"}) {
    if (path == exact)
      return true;
  }
  if (path.ends_with("/enterprise/accept-invite-by-uuid"))
    return true;
  const auto parts = http::split_path(path);
  return parts.size() >= 3 && parts[parts.size() - 3] == "enterprise" &&
         parts[parts.size() - 2] == "enjoy-by-mail";
}

Caller authenticate(AppContext& context, const http::Request& request) {
  auto [user, hash] = user_for_token(context.db(), request);
  Caller caller{std::move(user), std::nullopt, std::move(hash)};
  if (is_scope_header_exception(request.path))
    return caller;
  auto company_uuid = request.header("X-Enterprise-Id");
  if (company_uuid && !company_uuid->empty()) {
    auto row = context.db().query_one(
        "SELECT e.id, e.uuid, m.role FROM enterprises e JOIN enterprise_members m "
        "ON m.enterprise_id = e.id AND m.user_id = ? WHERE e.uuid = ? AND e.deleted_at IS NULL",
        {caller.user.id, std::string(*company_uuid)});
    if (!row)
      throw http::HttpError(403, "Você não tem acesso a esta empresa.");
    caller.company = CompanyScope{row->integer("id"), row->text("uuid"), row->text("role")};
  }
  // Environments arrive with the workspace hierarchy; their header is checked there.
  return caller;
}

std::optional<std::string> company_role(AppContext& context, int64_t user_id, int64_t company_id) {
  auto row = context.db().query_one(
      "SELECT m.role FROM enterprise_members m JOIN enterprises e ON e.id = m.enterprise_id "
      "WHERE m.enterprise_id = ? AND m.user_id = ? AND e.deleted_at IS NULL",
      {company_id, user_id});
  if (!row)
    return std::nullopt;
  return row->text("role");
}

}  // namespace tovu::auth
