/*
 * Issues bearer tokens and turns a request's token back into its caller. Only the SHA-256 of a
 * token is stored, so a token is found by hashing the value presented. Each lookup also checks
 * whether the token has gone idle, then deletes it or renews its last use. authenticate adds the
 * company named by the X-Enterprise-Id header, resolved in the same query as the user, except on
 * the paths is_scope_header_exception lets through.
 */
#include "auth/session.hpp"

#include "auth/crypto.hpp"
#include "db/clock.hpp"
#include "http/http_error.hpp"
#include "http/router.hpp"

namespace tovu::auth {

std::string issue_token(db::Connection& db, int64_t user_id) {
  // The plain token leaves here only in the return value; the table keeps only its hash.
  const std::string token = random_token(32);
  db.execute("INSERT INTO access_tokens (user_id, token_hash, created_at) VALUES (?, ?, ?)",
             {user_id, sha256_hex(token), db::now_timestamp()});
  return token;
}

std::optional<std::string> bearer_token(const http::Request& request) {
  auto header = request.header("Authorization");
  // Seven is the length of "Bearer ", so a header no longer than that carries no token.
  if (!header || header->size() <= 7)
    return std::nullopt;
  if (header->substr(0, 7) != "Bearer " && header->substr(0, 7) != "bearer ")
    return std::nullopt;
  return std::string(header->substr(7));
}

namespace {

const char* kUnauthenticated = "Sessão inválida ou expirada.";

struct TokenLookup {
  CurrentUser user;
  std::string token_hash;
  std::optional<CompanyScope> company;  // only when a company uuid was asked about
};

// A token's last use is written down at most once per this span, so that signed-in requests
// rarely write.
constexpr auto kLastUseResolution = std::chrono::hours(1);

// Tokens expire after a span without use; each use, written down at most hourly, renews them.
// Inside the caller's transaction the write is left for a later request rather than turning a
// read into a write.
bool still_in_use(AppContext& context, const db::Row& token) {
  const auto now = std::chrono::system_clock::now();
  const auto recorded_use = token.optional_text("token_last_used_at");
  // A token never used since its creation counts its idle time from its creation.
  const auto last_used = db::from_timestamp(recorded_use.value_or(token.text("token_created_at")));
  auto& db = context.db();
  const bool may_write = !db.in_transaction();
  // An idle token is refused even inside a transaction. It is deleted only when writing is
  // allowed, so a later request outside a transaction deletes it.
  if (now - last_used > context.token_idle_time) {
    if (may_write)
      db.execute("DELETE FROM access_tokens WHERE id = ?", {token.integer("token_id")});
    return false;
  }
  if ((!recorded_use || now - last_used >= kLastUseResolution) && may_write)
    db.execute("UPDATE access_tokens SET last_used_at = ? WHERE id = ?",
               {db::to_timestamp(now), token.integer("token_id")});
  return true;
}

// One read resolves the token's user and, when asked, the user's membership of a company.
TokenLookup user_for_token(AppContext& context, const http::Request& request,
                           std::optional<std::string_view> company_uuid = std::nullopt) {
  auto token = bearer_token(request);
  if (!token)
    throw http::HttpError(401, kUnauthenticated);
  const std::string hash = sha256_hex(*token);
  auto& db = context.db();
  // The company joins are LEFT joins, so a token still resolves when no uuid is given, the company
  // is deleted or the user is not a member. In each of those cases company_role is NULL.
  auto row = db.query_one(
      "SELECT u.id, u.name, u.email, u.status, u.away_type, u.profile_photo_path, "
      "u.email_verified_at, e.id AS company_id, e.uuid AS company_uuid, m.role AS company_role, "
      "t.id AS token_id, t.created_at AS token_created_at, t.last_used_at AS token_last_used_at "
      "FROM access_tokens t JOIN users u ON u.id = t.user_id "
      "LEFT JOIN enterprises e ON e.uuid = ? AND e.deleted_at IS NULL "
      "LEFT JOIN enterprise_members m ON m.enterprise_id = e.id AND m.user_id = u.id "
      "WHERE t.token_hash = ? AND u.deleted_at IS NULL",
      {company_uuid ? db::Value(std::string(*company_uuid)) : db::Value(nullptr), hash});
  if (!row || !still_in_use(context, *row))
    throw http::HttpError(401, kUnauthenticated);
  TokenLookup found{{row->integer("id"), row->text("name"), row->text("email"), row->text("status"),
                     row->optional_text("away_type"), row->optional_text("profile_photo_path"),
                     !row->is_null("email_verified_at")},
                    hash,
                    std::nullopt};
  if (!row->is_null("company_role"))
    found.company = CompanyScope{row->integer("company_id"), row->text("company_uuid"),
                                 row->text("company_role")};
  return found;
}

}  // namespace

CurrentUser require_user(AppContext& context, const http::Request& request) {
  return user_for_token(context, request).user;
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
  // Matches paths whose third-from-last segment is enterprise and second-from-last is
  // enjoy-by-mail, for example /enterprise/enjoy-by-mail/abc.
  return parts.size() >= 3 && parts[parts.size() - 3] == "enterprise" &&
         parts[parts.size() - 2] == "enjoy-by-mail";
}

Caller authenticate(AppContext& context, const http::Request& request) {
  std::optional<std::string_view> company_uuid;
  if (!is_scope_header_exception(request.path)) {
    company_uuid = request.header("X-Enterprise-Id");
    // An empty header is treated as absent, so it neither picks a company nor leads to a 403.
    if (company_uuid && company_uuid->empty())
      company_uuid.reset();
  }
  TokenLookup found = user_for_token(context, request, company_uuid);
  // A uuid was asked about, but no membership came back: the company is unknown or deleted, or the
  // caller is not a member.
  if (company_uuid && !found.company)
    throw http::HttpError(403, "Você não tem acesso a esta empresa.");
  // Environments arrive with the workspace hierarchy; their header is checked there.
  return {std::move(found.user), std::move(found.company), std::move(found.token_hash)};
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
