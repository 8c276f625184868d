/*
 * Authenticates staff for the admin panel, with accounts and tokens kept apart from regular users.
 * Login applies a rate limit and a PasswordGuard hold, verifies the password and stores only the
 * SHA-256 of a random bearer token, valid for 12 hours. require_staff looks that hash up on later
 * requests, and logout deletes it. add_staff_command creates or updates an account from the
 * command line and ends its sessions.
 */
#include "core/staff.hpp"

#include <chrono>
#include <iostream>

#include "auth/crypto.hpp"
#include "auth/password_guard.hpp"
#include "auth/session.hpp"
#include "core/sign_in.hpp"
#include "core/user_record.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "http/text_rules.hpp"

namespace tovu::core {

using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr auto kStaffTokenLifetime = std::chrono::hours(12);

json staff_json(const StaffMember& staff) {
  return {{"id", staff.id}, {"name", staff.name}, {"email", staff.email}, {"is_staff", true}};
}

Response staff_login(AppContext& context, Request& request) {
  BodyFields fields(request.json_body());
  const std::string email = fields.email("email", "O e-mail é obrigatório.");
  const std::string password =
      fields.text("password", "A senha é obrigatória.", http::text_rule::kSecret);
  fields.check();
  limit_or_throw(context, "staff-ip:" + request.remote_address, 30, 15min);
  auth::PasswordGuard guard(context.limiter);
  // The hold is computed before verification and applied to every answer below, success included.
  const auto hold = guard.check("staff", email, request.remote_address);
  auto& db = context.db();
  auto staff = db.query_one(
      "SELECT id, name, email, password_hash FROM staff_accounts WHERE email = ?", {email});
  // A hash of random text, computed once per process. Verifying against it when no account exists
  // makes an unknown address cost a hash verification too.
  static const std::string decoy = auth::hash_password(auth::random_token(16));
  if (!staff) {
    // A regular account with the right password is told that the panel is staff only.
    auto user = db.query_one("SELECT password_hash FROM users WHERE email = ?", {email});
    // verify_password runs before the user test, so it runs in every case. Only a regular account
    // with the right password gets 403, and that case is not counted as a failure.
    if (auth::verify_password(password, user ? user->text("password_hash") : decoy) && user)
      return held(HttpError(403, "Acesso restrito a administradores.").to_response(), hold);
    guard.failed("staff", email, request.remote_address);
    return held(HttpError(401, "Credenciais inválidas.").to_response(), hold);
  }
  if (!auth::verify_password(password, staff->text("password_hash"))) {
    guard.failed("staff", email, request.remote_address);
    return held(HttpError(401, "Credenciais inválidas.").to_response(), hold);
  }
  guard.succeeded("staff", email, request.remote_address);
  const std::string token = auth::random_token(32);
  const auto now = std::chrono::system_clock::now();
  const std::string expires_at = db::to_timestamp(now + kStaffTokenLifetime);
  // Expired tokens of every staff account are pruned at each successful login.
  db.execute("DELETE FROM staff_tokens WHERE expires_at <= ?", {db::to_timestamp(now)});
  db.execute(
      "INSERT INTO staff_tokens (staff_id, token_hash, expires_at, created_at) VALUES (?, ?, ?, ?)",
      {staff->integer("id"), auth::sha256_hex(token), expires_at, db::to_timestamp(now)});
  const StaffMember member{staff->integer("id"), staff->text("name"), staff->text("email")};
  return held(
      Response::json({{"token", token}, {"expires_at", expires_at}, {"user", staff_json(member)}}),
      hold);
}

Response staff_me(AppContext& context, Request& request) {
  return Response::json({{"user", staff_json(require_staff(context, request))}});
}

Response staff_logout(AppContext& context, Request& request) {
  // require_staff throws 401 without a bearer token, so the token is present when it is
  // dereferenced below.
  require_staff(context, request);
  context.db().execute("DELETE FROM staff_tokens WHERE token_hash = ?",
                       {auth::sha256_hex(*auth::bearer_token(request))});
  return Response::json({{"message", "ok"}});
}

}  // namespace

// A missing, unknown or expired token all give the same 401. The token is matched by its SHA-256,
// as stored at login.
StaffMember require_staff(AppContext& context, const Request& request) {
  auto token = auth::bearer_token(request);
  if (!token)
    throw HttpError(401, "Sessão administrativa inválida.");
  auto row = context.db().query_one(
      "SELECT s.id, s.name, s.email FROM staff_tokens t JOIN staff_accounts s ON s.id = t.staff_id "
      "WHERE t.token_hash = ? AND t.expires_at > ?",
      {auth::sha256_hex(*token), db::now_timestamp()});
  if (!row)
    throw HttpError(401, "Sessão administrativa inválida.");
  return {row->integer("id"), row->text("name"), row->text("email")};
}

void register_staff_auth_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/admin/auth/login", bind(staff_login), http::Cost::heavy);
  router.get("/api/admin/auth/me", bind(staff_me));
  router.post("/api/admin/auth/logout", bind(staff_logout));
}

int add_staff_command(db::Database& database, const std::string& email_text,
                      const std::string& name, std::istream& password_input) {
  // The address is normalised before it is validated and stored, so the ON CONFLICT match uses the
  // normalised form.
  const std::string email = http::normalise_email(email_text);
  if (!http::is_valid_email(email)) {
    std::cerr << "tovu-service: invalid e-mail address\n";
    return 2;
  }
  std::string password;
  // Only the first line of input is the password; a trailing CR is removed. Length is counted in
  // bytes and must be at least 10.
  std::getline(password_input, password);
  if (!password.empty() && password.back() == '\r')
    password.pop_back();
  if (password.size() < 10) {
    std::cerr
        << "tovu-service: the password (read from standard input) needs 10 characters or more\n";
    return 2;
  }
  auto& db = database.connection();
  auto tx = db.transaction();
  // Upsert by e-mail: an existing account gets the new hash and name. An empty name falls back to
  // the e-mail. The session purge runs in the same transaction.
  db.execute(
      "INSERT INTO staff_accounts (name, email, password_hash, created_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (email) DO UPDATE SET password_hash = excluded.password_hash, name = "
      "excluded.name",
      {name.empty() ? email : name, email, auth::hash_password(password), db::now_timestamp()});
  // A new password ends the account's open panel sessions.
  db.execute(
      "DELETE FROM staff_tokens WHERE staff_id = (SELECT id FROM staff_accounts WHERE email = ?)",
      {email});
  tx.commit();
  std::cout << "staff account " << email << " is ready\n";
  return 0;
}

}  // namespace tovu::core
