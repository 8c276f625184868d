/*
 * Handles the account HTTP routes: sign-up, sign-in, link-code exchange, the signed-in profile,
 * verification by code, e-mail and phone changes, sign-out and the permission lookup. Handlers
 * first authenticate the caller or validate the JSON body. Handlers with several writes do them in
 * one transaction and commit only just before building the response, so a throw before commit()
 * skips the commit. Six-digit codes and link tokens are written with store_code and read back with
 * check_code or check_user_code. Their mails are queued on the same connection as the writes.
 * register_account_routes binds every handler to the shared AppContext.
 */
#include "core/account_routes.hpp"

#include <chrono>

#include "auth/crypto.hpp"
#include "auth/password_guard.hpp"
#include "auth/password_rule.hpp"
#include "auth/session.hpp"
#include "core/account_mail.hpp"
#include "core/invitations.hpp"
#include "core/one_time_codes.hpp"
#include "core/sign_in.hpp"
#include "core/user_record.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "http/text_rules.hpp"
#include "outside/mail_outbox.hpp"

namespace tovu::core {

using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Both lifetimes are passed to store_code as seconds: 10min becomes 600 and 24h becomes 86400.
constexpr auto kCodeLifetime = std::chrono::seconds(10min);
constexpr auto kLinkLifetime = std::chrono::seconds(24h);

// A fresh six-digit code and a one-time sign-in link, mailed to the user's address once the
// caller's transaction commits.
void send_verification(AppContext& context, db::Connection& db, int64_t user_id,
                       const std::string& lang) {
  // The address is read inside the caller's transaction, after any email update there, so
  // change_email mails the new address.
  auto user = db.query_one("SELECT name, email FROM users WHERE id = ?", {user_id});
  const std::string code = auth::random_digits(6);
  const std::string link_code = auth::random_token(32);
  // Each mail carries two separate codes. The six-digit one is for verify_code; the
  // random_token(32) one is for exchange_code. exchange_code also spends the six-digit code, but
  // verify_code marks only its own code and leaves the link code usable.
  store_code(db, user_id, purpose::kVerifyEmail, code, kCodeLifetime);
  store_code(db, user_id, purpose::kExchange, link_code, kLinkLifetime);
  outside::queue_mail(
      context.jobs, db,
      verification_mail(lang, user->text("email"), user->text("name"), code,
                        client_link(context, "/email-verified?token=" + link_code)));
}

Response sign_up(AppContext& context, Request& request) {
  // The limit key is the remote address. It is checked before the body is parsed, so malformed
  // requests also reach the limiter.
  limit_or_throw(context, "sign-up:" + request.remote_address, 20, 1h);
  BodyFields fields(request.json_body());
  // The same language is stored on the new user and used for the verification mail.
  const std::string lang = request_language(request, fields.raw());
  const std::string name = fields.text("name", "O nome é obrigatório.");
  const std::string email = fields.email("email", "O e-mail é obrigatório.");
  const std::string password =
      fields.text("password", "A senha é obrigatória.", http::text_rule::kSecret);
  const auto invitation = fields.optional_text("token");
  const auto phone = fields.optional_text("phone");
  // Phone is required only when there is no invitation token. With a token, a present but empty
  // phone passes and is stored as an empty string, not NULL.
  if (!invitation && (!phone || phone->empty()))
    fields.reject("phone", "O telefone é obrigatório.");
  if (phone && !phone->empty() && !is_valid_phone(*phone))
    fields.reject("phone", "Telefone inválido.");
  if (!password.empty() && !auth::meets_password_rule(password))
    fields.reject("password", auth::kPasswordRuleMessage);
  fields.check();

  auto& db = context.db();
  std::optional<std::string> invited;
  if (invitation) {
    // The invitation is resolved before the transaction opens. An unknown or spent token answers
    // 410. The invited address is compared only after normalise_email, so it need not be stored in
    // the exact form the body's email arrived in.
    invited = invited_email(db, *invitation);
    if (!invited)
      throw HttpError(410, "Este convite expirou ou já foi usado.");
    if (http::normalise_email(*invited) != email)
      throw http::unprocessable("O e-mail deve ser o do convite.",
                                {{"email", "O e-mail deve ser o do convite."}});
  }
  // Hashing runs before the transaction opens, so the slow hash does not run while the transaction
  // is held.
  const std::string password_hash = auth::hash_password(password);
  auto tx = db.transaction();
  // The duplicate check runs inside the transaction, right before the insert, which narrows the
  // gap between check and insert.
  if (db.query_one("SELECT 1 FROM users WHERE email = ?", {email})) {
    throw http::unprocessable("O e-mail informado já está em uso.",
                              {{"email", "O e-mail informado já está em uso."}});
  }
  const auto now = db::now_timestamp();
  // An invitation reached its address, so that address is already proven.
  const int64_t user_id = db.insert(
      "INSERT INTO users (uuid, name, email, phone, password_hash, email_verified_at, language, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {auth::random_uuid(), name, email, phone ? db::Value(*phone) : db::Value(nullptr),
       password_hash, invited ? db::Value(now) : db::Value(nullptr), lang, now, now});
  // An invited user gets the invitation's company as current. user_enterprise_state records it
  // both as the last company and as the pending invitation, which last_company in
  // company_routes.cpp reports once and then clears. Uninvited users get a verification mail
  // instead.
  if (invitation) {
    auto company = accept_invitation(db, user_id, email, *invitation);
    db.execute("UPDATE users SET current_enterprise_id = ? WHERE id = ?",
               {company->at("id").get<int64_t>(), user_id});
    db.execute(
        "INSERT INTO user_enterprise_state (user_id, last_enterprise_id, "
        "pending_invite_enterprise_id, updated_at) VALUES (?, ?, ?, ?)",
        {user_id, company->at("id").get<int64_t>(), company->at("id").get<int64_t>(), now});
  } else {
    send_verification(context, db, user_id, lang);
  }
  tx.commit();
  return Response::json(
      201, {{"user", *user_record(db, user_id)}, {"message", "Cadastro realizado com sucesso."}});
}

Response sign_in(AppContext& context, Request& request) {
  BodyFields fields(request.json_body());
  const std::string email = fields.email("email", "O e-mail é obrigatório.");
  const std::string password =
      fields.text("password", "A senha é obrigatória.", http::text_rule::kSecret);
  const auto invitation = fields.optional_text("invite");
  fields.check();
  limit_or_throw(context, "sign-in-ip:" + request.remote_address, 60, 5min);
  auth::PasswordGuard guard(context.limiter);
  const auto hold = guard.check("sign-in", email, request.remote_address);

  auto& db = context.db();
  auto user =
      db.query_one("SELECT id, password_hash, deleted_at FROM users WHERE email = ?", {email});
  // Unknown addresses take as long as wrong passwords, so timing tells nothing.
  static const std::string decoy = auth::hash_password(auth::random_token(16));
  const bool valid = auth::verify_password(password, user ? user->text("password_hash") : decoy);
  const auto refused = HttpError(401, "E-mail ou senha incorretos.", "invalid_credentials");
  // An unknown address and a wrong password give the same 401 body. Both are recorded as a failed
  // attempt for this email and address.
  if (!user || !valid) {
    guard.failed("sign-in", email, request.remote_address);
    return held(refused.to_response(), hold);
  }
  // Success is recorded before the deletion check, so a correct password on a deleted account
  // still counts as a success.
  guard.succeeded("sign-in", email, request.remote_address);
  const int64_t user_id = user->integer("id");

  if (auto deleted_at = user->optional_text("deleted_at")) {
    // Only whole days count. If kRecoveryDays were 30 and the deletion 50 hours old, 50 / 24 gives
    // 2 and days_left is 28. Once days_left reaches zero, the account answers exactly like a wrong
    // password.
    const auto since = std::chrono::system_clock::now() - db::from_timestamp(*deleted_at);
    const auto days_left =
        kRecoveryDays - std::chrono::duration_cast<std::chrono::hours>(since).count() / 24;
    if (days_left <= 0)
      return held(refused.to_response(), hold);
    json body = {{"message", "Sua conta está em processo de exclusão. Você tem " +
                                 std::to_string(days_left) + " dias para recuperá-la."},
                 {"error", "account_in_deletion"},
                 {"can_recover", true},
                 {"deleted_at", *deleted_at}};
    // This 403 carries can_recover and deleted_at, and no token is issued for a deleted account.
    return held(Response::json(403, body), hold);
  }

  auto tx = db.transaction();
  std::optional<json> invited;
  // A bad or spent invite does not fail sign-in. If accept_invitation returns nothing, the current
  // company stays as it was and invite_accepted is false.
  if (invitation) {
    invited = accept_invitation(db, user_id, email, *invitation);
    if (invited)
      db.execute("UPDATE users SET current_enterprise_id = ? WHERE id = ?",
                 {invited->at("id").get<int64_t>(), user_id});
  }
  // sign_in_result runs inside the transaction, so whatever it writes commits together with the
  // invitation. The invite fields are added after commit because they only shape the response.
  json result = sign_in_result(db, user_id);
  tx.commit();
  result["invite_accepted"] = invited.has_value();
  if (invited)
    result["invited_enterprise"] = *invited;
  return held(Response::json(result), hold);
}

Response exchange_code(AppContext& context, Request& request) {
  // Link codes are looked up by value alone, and check_code supplies the owner. An expired code
  // answers 410; an unknown or used one answers 404.
  limit_or_throw(context, "exchange:" + request.remote_address, 20, 10min);
  BodyFields fields(request.json_body());
  const std::string code = fields.text("code", "O código é obrigatório.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  const CodeCheck check = check_code(db, purpose::kExchange, code);
  if (check.status == CodeStatus::expired)
    throw HttpError(410, "Este link expirou.");
  if (check.status != CodeStatus::ok)
    throw HttpError(404, "Link inválido ou já utilizado.");
  // The code is marked used first, so a link signs in only once. COALESCE keeps the first
  // verification time, and the deleted_at filter leaves a deleted account unverified.
  mark_code_used(db, check.code_id);
  db.execute(
      "UPDATE users SET email_verified_at = COALESCE(email_verified_at, ?) WHERE id = ? AND "
      "deleted_at IS NULL",
      {db::now_timestamp(), check.user_id});
  // The six-digit code of the same mail is spent too.
  db.execute(
      "UPDATE one_time_codes SET used_at = ? WHERE user_id = ? AND purpose = ? AND used_at IS NULL",
      {db::now_timestamp(), check.user_id, purpose::kVerifyEmail});
  json result = sign_in_result(db, check.user_id);
  tx.commit();
  return Response::json(result);
}

Response me(AppContext& context, Request& request) {
  auto& db = context.db();
  // The read transaction opens before require_user, so the token lookup and the profile read both
  // run inside it.
  auto read = db.read_transaction();
  const auto caller = auth::require_user(context, request);
  json preferences;
  // user_record fills preferences through its out parameter. Preferences and a presence object
  // copied from status and away_type are added beside the record's own fields.
  json user = *user_record(db, caller.id, &preferences);
  user["preferences"] = std::move(preferences);
  user["presence"] = {{"status", user["status"]}, {"away_type", user["away_type"]}};
  return Response::json(user);
}

Response resend_verification(AppContext& context, Request& request) {
  const auto caller = auth::require_user(context, request);
  // This key is shared with change_email and change_phone, so the three routes draw on one budget
  // per user.
  limit_or_throw(context, "verification:" + std::to_string(caller.id), 5, 10min);
  auto& db = context.db();
  auto tx = db.transaction();
  // The language comes from this request's body, so a resend can mail in another language without
  // changing the stored one.
  send_verification(context, db, caller.id, request_language(request, request.json_body()));
  tx.commit();
  return Response::json({{"message", "Enviamos um novo código."}});
}

Response verify_code(AppContext& context, Request& request) {
  const auto caller = auth::require_user(context, request);
  limit_or_throw(context, "verify-code:" + std::to_string(caller.id), 20, 10min);
  BodyFields fields(request.json_body());
  const std::string code = fields.text("code", "O código é obrigatório.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // A phone change sends its own code; whichever pending code matches confirms.
  std::string via = "email";
  // The email code is tried first, and a phone result replaces it only when the phone code is ok.
  // Any error reported is therefore the email code's: an expired email code with a wrong phone
  // code answers 410.
  CodeCheck check = check_user_code(db, caller.id, purpose::kVerifyEmail, code);
  if (check.status != CodeStatus::ok) {
    CodeCheck phone = check_user_code(db, caller.id, purpose::kVerifyPhone, code);
    if (phone.status == CodeStatus::ok) {
      check = phone;
      via = "phone";
    }
  }
  if (check.status != CodeStatus::ok) {
    tx.commit();  // keep the counted attempt
    if (check.status == CodeStatus::expired)
      throw HttpError(410, "Código expirado.", "Código expirado. Peça um novo.");
    if (check.status == CodeStatus::exhausted)
      throw HttpError(429, "Tentativas esgotadas.", "Tentativas esgotadas. Peça um novo código.");
    throw HttpError(422, "Código inválido.", "Código inválido.");
  }
  mark_code_used(db, check.code_id);
  const auto now = db::now_timestamp();
  // A phone code also sets email_verified_at. The number itself was already saved by change_phone.
  db.execute(
      "UPDATE users SET email_verified_at = COALESCE(email_verified_at, ?), updated_at = ? "
      "WHERE id = ?",
      {now, now, caller.id});
  json user = *user_record(db, caller.id);
  tx.commit();
  return Response::json({{"user", user}, {"verified_via", via}});
}

Response change_email(AppContext& context, Request& request) {
  const auto caller = auth::require_user(context, request);
  // The check excludes the caller, so re-sending one's own current address passes it, and it then
  // still clears verification and mails new codes.
  limit_or_throw(context, "verification:" + std::to_string(caller.id), 5, 10min);
  BodyFields fields(request.json_body());
  const std::string email = fields.email("email", "O e-mail é obrigatório.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  if (db.query_one("SELECT 1 FROM users WHERE email = ? AND id <> ?", {email, caller.id}))
    throw HttpError(422, "O e-mail informado já está em uso.",
                    "O e-mail informado já está em uso.");
  // Verification is cleared, and then send_verification mails both codes to the new address within
  // the same transaction.
  db.execute("UPDATE users SET email = ?, email_verified_at = NULL, updated_at = ? WHERE id = ?",
             {email, db::now_timestamp(), caller.id});
  send_verification(context, db, caller.id, request_language(request, fields.raw()));
  json user = *user_record(db, caller.id);
  tx.commit();
  return Response::json({{"user", user}, {"message", "Enviamos um código para o novo e-mail."}});
}

Response change_phone(AppContext& context, Request& request) {
  const auto caller = auth::require_user(context, request);
  limit_or_throw(context, "verification:" + std::to_string(caller.id), 5, 10min);
  BodyFields fields(request.json_body());
  const std::string phone = fields.text("phone", "O telefone é obrigatório.");
  if (!phone.empty() && !is_valid_phone(phone))
    fields.reject("phone", "Telefone inválido.");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // The phone is saved before it is confirmed, and the number is also passed to store_code along
  // with its code.
  db.execute("UPDATE users SET phone = ?, updated_at = ? WHERE id = ?",
             {phone, db::now_timestamp(), caller.id});
  const std::string code = auth::random_digits(6);
  store_code(db, caller.id, purpose::kVerifyPhone, code, kCodeLifetime, phone);
  // Text messages are an outside service; until one is configured the code goes by mail.
  outside::queue_mail(
      context.jobs, db,
      phone_code_mail(request_language(request, fields.raw()), caller.email, phone, code));
  json user = *user_record(db, caller.id);
  tx.commit();
  return Response::json({{"user", user}, {"message", "Enviamos um código para o novo telefone."}});
}

Response get_user(AppContext& context, Request& request) {
  const auto caller = auth::require_user(context, request);
  const auto parsed = http::parse_id(request.param("id"));
  if (!parsed)
    throw HttpError(404, "Usuário não encontrado.");
  const int64_t id = *parsed;
  auto& db = context.db();
  // Ids that do not parse answer 404, like missing users. However, the shared-company check runs
  // first, so the id of another user who does not exist answers 403, not 404.
  if (id != caller.id) {
    // Only people who share a company may see each other.
    auto shared = db.query_one(
        "SELECT 1 FROM enterprise_members a JOIN enterprise_members b ON a.enterprise_id = "
        "b.enterprise_id JOIN enterprises e ON e.id = a.enterprise_id WHERE a.user_id = ? AND "
        "b.user_id = ? AND e.deleted_at IS NULL",
        {caller.id, id});
    if (!shared)
      throw HttpError(403, "Você não tem acesso a este usuário.");
  }
  auto user = user_record(db, id);
  if (!user)
    throw HttpError(404, "Usuário não encontrado.");
  if (id != caller.id) {
    // These fields are removed for other members: the verification time and the fields that show
    // which company the person is working in.
    for (const char* private_field : {"email_verified_at", "current_enterprise",
                                      "current_enterprise_uuid", "last_enterprise_uuid"})
      user->erase(private_field);
  }
  return Response::json({{"user", *user}});
}

Response sign_out(AppContext& context, Request& request, bool others_only) {
  // authenticate, not require_user, so the scope headers are checked as well. others_only deletes
  // every token of the user except the one in use; otherwise only that one token is deleted.
  const auto caller = auth::authenticate(context, request);
  auto& db = context.db();
  if (others_only) {
    db.execute("DELETE FROM access_tokens WHERE user_id = ? AND token_hash <> ?",
               {caller.user.id, caller.token_hash});
  } else {
    db.execute("DELETE FROM access_tokens WHERE token_hash = ?", {caller.token_hash});
  }
  return Response::json({{"message", "ok"}});
}

Response sign_out_this(AppContext& context, Request& request) {
  return sign_out(context, request, false);
}

Response sign_out_others(AppContext& context, Request& request) {
  return sign_out(context, request, true);
}

Response permission(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  // A missing enterprise_id becomes an empty string before parsing. An id that does not parse
  // answers 422, and a non-member answers 403.
  const auto company = http::parse_id(request.query("enterprise_id").value_or(""));
  if (!company)
    throw http::unprocessable("Empresa inválida.", {{"enterprise_id", "Empresa inválida."}});
  auto role = auth::company_role(context, caller.user.id, *company);
  if (!role)
    throw HttpError(403, "Você não tem acesso a esta empresa.");
  return Response::json({{"role", role_record(role)}});
}

}  // namespace

void register_account_routes(http::Router& router, AppContext& context) {
  // Routes registered without a Cost argument take the router's default.
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  // Both hash a password: they run on the worker pool.
  router.post("/api/user", bind(sign_up), http::Cost::heavy);
  router.post("/api/auth", bind(sign_in), http::Cost::heavy);
  router.post("/api/auth/exchange-code", bind(exchange_code));
  router.get("/api/auth/me", bind(me));
  router.post("/api/auth/logout", bind(sign_out_this));
  router.post("/api/auth/logout-others", bind(sign_out_others));
  router.get("/api/auth/permission", bind(permission));
  router.post("/api/email/verification-notification", bind(resend_verification));
  router.post("/api/email/verify-code", bind(verify_code));
  router.put("/api/user/email", bind(change_email));
  router.put("/api/user/phone", bind(change_phone));
  router.get("/api/user/{id}", bind(get_user));
}

}  // namespace tovu::core
