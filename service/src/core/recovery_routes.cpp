/*
 * Serves password reset and deleted-account recovery through one-time codes. Each flow has a
 * request route that only rate-limits and queues a job, a job handler that looks the address up
 * and stores and mails a code, a validate route that checks a code without using it, and a final
 * route that checks it again, marks it used and applies the change in one transaction.
 * register_recovery_routes binds the routes and registers both job handlers under the same job
 * kinds the request routes enqueue, so mail goes out only once those handlers exist.
 */
#include <chrono>

#include "auth/crypto.hpp"
#include "auth/password_rule.hpp"
#include "core/account_mail.hpp"
#include "core/account_routes.hpp"
#include "core/one_time_codes.hpp"
#include "core/sign_in.hpp"
#include "core/user_record.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "outside/mail_outbox.hpp"

namespace tovu::core {

using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Lifetime passed to store_code for both reset and recovery codes; a code older than this comes
// back from the checks as expired, which the routes answer with 410.
constexpr auto kCodeLifetime = std::chrono::seconds(10min);

// Codes read from a request pass through this before lookup, so the comparison does not depend on
// the case the user typed. The unsigned char cast keeps toupper defined for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Each string keys both the enqueue in queue_code_job and the handler registered for it in
// register_recovery_routes.
constexpr const char* kResetCodeJob = "reset_password_code";
constexpr const char* kRecoveryCodeJob = "account_recovery_code";

// The same answer, after the same work, whether or not the address has an account: the request
// only queues a job (`email` is a checked address), and the job looks the address up and mails
// the code.
void queue_code_job(AppContext& context, const Request& request, const BodyFields& fields,
                    const char* job_kind, const std::string& email) {
  auto& db = context.db();
  auto tx = db.transaction();
  // The language is fixed now, from the body's lang or Accept-Language, because the job runs later
  // with no request to read.
  context.jobs.enqueue(db, job_kind,
                       {{"email", email}, {"lang", request_language(request, fields.raw())}});
  tx.commit();
}

Response request_reset(AppContext& context, Request& request) {
  BodyFields fields(request.json_body());
  const std::string email = fields.email("email", "O e-mail é obrigatório.");
  fields.check();
  // Two limits before any job is queued: 20 per 15 minutes per remote address and 5 per 15 minutes
  // per e-mail. Either throws 429. The key prefixes keep these counters apart from the recovery
  // ones.
  limit_or_throw(context, "reset-ip:" + request.remote_address, 20, 15min);
  limit_or_throw(context, "reset:" + email, 5, 15min);
  queue_code_job(context, request, fields, kResetCodeJob, email);
  return Response::json(
      {{"message",
        "Se o e-mail estiver cadastrado, enviaremos um código para redefinir a senha."}});
}

// Runs as a job on the connection the job runner hands over. Only an account that is not deleted
// gets a code. For an unknown or deleted address the transaction commits with nothing written, so
// the requester sees no difference.
void mail_reset_code(AppContext& context, const jobs::Job& job, db::Connection& db) {
  const std::string email = job.payload.at("email").get<std::string>();
  auto tx = db.transaction();
  auto user = db.query_one("SELECT id FROM users WHERE email = ? AND deleted_at IS NULL", {email});
  if (user) {
    // The same six-character value is typed by the user and placed in the link's token query.
    const std::string code = auth::random_code(6);
    store_code(db, user->integer("id"), purpose::kResetPassword, code, kCodeLifetime);
    outside::queue_mail(context.jobs, db,
                        reset_password_mail(job.payload.at("lang").get<std::string>(), email, code,
                                            client_link(context, "/reset-password?token=" + code)));
  }
  tx.commit();
}

// Shared by validate_reset and change_password. fields.check() runs here, after change_password
// has recorded any password error on the same fields. The code is looked up by purpose alone, and
// the returned CodeCheck supplies the user. Expired gives 410 and any other failure 404, under a
// limit of 30 checks per address per 15 minutes.
CodeCheck reset_code(AppContext& context, Request& request, BodyFields& fields) {
  const std::string code = upper(fields.text("token_reset_password", "O código é obrigatório."));
  fields.check();
  limit_or_throw(context, "reset-code:" + request.remote_address, 30, 15min);
  CodeCheck check = check_code(context.db(), purpose::kResetPassword, code);
  if (check.status == CodeStatus::expired)
    throw HttpError(410, "Código expirado.");
  if (check.status != CodeStatus::ok)
    throw HttpError(404, "Código inválido.");
  return check;
}

Response validate_reset(AppContext& context, Request& request) {
  BodyFields fields(request.json_body());
  // The code is only checked, not marked used, so the same code still works for change-password.
  reset_code(context, request, fields);
  return Response::json({{"message", "ok"}, {"valid", true}});
}

Response change_password(AppContext& context, Request& request) {
  BodyFields fields(request.json_body());
  // A missing password becomes the empty string and is judged by the password rule. The rule is
  // skipped when the field already has an error, so the field keeps its first message.
  const std::string password =
      fields.optional_text("password", http::text_rule::kSecret).value_or("");
  if (!fields.has_error("password") && !auth::meets_password_rule(password))
    fields.reject("password", auth::kPasswordRuleMessage);
  const CodeCheck check = reset_code(context, request, fields);
  // Hashed before the transaction opens, so the transaction covers only the three writes.
  const std::string hash = auth::hash_password(password);
  auto& db = context.db();
  auto tx = db.transaction();
  // The code is marked used in the same transaction as the password change. A failure in either
  // write leaves the code unused, and a committed change cannot be replayed with that code.
  mark_code_used(db, check.code_id);
  db.execute("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?",
             {hash, db::now_timestamp(), check.user_id});
  // A new password ends every session that the old one opened.
  db.execute("DELETE FROM access_tokens WHERE user_id = ?", {check.user_id});
  tx.commit();
  return Response::json({{"message", "Senha alterada com sucesso."}});
}

// Unlike the reset lookup, this does not filter on deleted_at. Active accounts come back too, and
// callers must test deleted_at themselves.
std::optional<db::Row> account_in_deletion(db::Connection& db, const std::string& email) {
  return db.query_one("SELECT id, uuid, deleted_at FROM users WHERE email = ?", {email});
}

// True once more than kRecoveryDays (30) days, that is 720 hours, have passed since deleted_at. An
// account deleted 29 days ago is still inside the window. The caller must ensure deleted_at is not
// null.
bool recovery_window_passed(const db::Row& user) {
  return std::chrono::system_clock::now() - db::from_timestamp(user.text("deleted_at")) >
         std::chrono::hours(24 * kRecoveryDays);
}

// Like the reset: one queued job whatever the address, and the job decides whether to mail.
Response request_recovery(AppContext& context, Request& request) {
  BodyFields fields(request.json_body());
  const std::string email = fields.email("email", "O e-mail é obrigatório.");
  fields.check();
  limit_or_throw(context, "recovery-ip:" + request.remote_address, 20, 15min);
  limit_or_throw(context, "recovery:" + email, 5, 15min);
  queue_code_job(context, request, fields, kRecoveryCodeJob, email);
  return Response::json({{"message", "Se a conta puder ser recuperada, enviaremos um código."}});
}

void mail_recovery_code(AppContext& context, const jobs::Job& job, db::Connection& db) {
  const std::string email = job.payload.at("email").get<std::string>();
  auto tx = db.transaction();
  auto user = account_in_deletion(db, email);
  // A code goes only to an account that is deleted and still inside the window. The link carries
  // the uuid and the code as path segments, which check_recovery accepts through its uuid field.
  if (user && !user->is_null("deleted_at") && !recovery_window_passed(*user)) {
    const std::string code = auth::random_code(6);
    store_code(db, user->integer("id"), purpose::kRecoverAccount, code, kCodeLifetime);
    outside::queue_mail(
        context.jobs, db,
        recovery_mail(job.payload.at("lang").get<std::string>(), email, code,
                      client_link(context, "/recover-account/" + user->text("uuid") + "/" + code)));
  }
  tx.commit();
}

// Carries the looked-up user row and the passing code check, so recover reuses the id without a
// second query.
struct RecoveryTarget {
  db::Row user;
  CodeCheck check;
};

// Finds the account by e-mail or uuid and checks its recovery code. 403 for a wrong code or an
// unknown account, 410 for an expired code or a passed recovery window, 400 for an active account.
RecoveryTarget check_recovery(AppContext& context, Request& request) {
  BodyFields fields(request.json_body());
  const auto email = fields.optional_email("email");
  const auto uuid = fields.optional_text("uuid");
  const std::string code = upper(fields.text("token", "O código é obrigatório."));
  // The missing-address error is added only when the e-mail has no error of its own, so a
  // malformed e-mail keeps its own message.
  if (!email && !uuid && !fields.has_error("email"))
    fields.reject("email", "O e-mail é obrigatório.");
  fields.check();
  limit_or_throw(context, "recover-code:" + request.remote_address, 30, 15min);
  auto& db = context.db();
  // When an e-mail is given, the uuid is ignored. *uuid is reached only with no e-mail, and
  // fields.check() passing then means a uuid was present.
  auto user = email
                  ? account_in_deletion(db, *email)
                  : db.query_one("SELECT id, uuid, deleted_at FROM users WHERE uuid = ?", {*uuid});
  // An unknown account gets the same 403 as a wrong code. Order of checks: account exists, then
  // still deleted (400 if active), then window (410), then the code.
  if (!user)
    throw HttpError(403, "Código inválido.");
  if (user->is_null("deleted_at"))
    throw HttpError(400, "Esta conta já está ativa.");
  if (recovery_window_passed(*user))
    throw HttpError(410, "O prazo de recuperação terminou.");
  // Unlike the reset, the code must belong to this user, not merely exist for the purpose.
  CodeCheck check = check_user_code(db, user->integer("id"), purpose::kRecoverAccount, code);
  if (check.status == CodeStatus::expired)
    throw HttpError(410, "Código expirado.");
  if (check.status != CodeStatus::ok)
    throw HttpError(403, "Código inválido.");
  return {std::move(*user), check};
}

Response validate_recovery(AppContext& context, Request& request) {
  check_recovery(context, request);
  return Response::json({{"message", "ok"}, {"valid", true}});
}

Response recover(AppContext& context, Request& request) {
  // Checked again because the validate route does not consume the code. sign_in_result issues its
  // token inside this transaction, so reactivation, code use and the new session commit together.
  auto target = check_recovery(context, request);
  auto& db = context.db();
  auto tx = db.transaction();
  mark_code_used(db, target.check.code_id);
  db.execute("UPDATE users SET deleted_at = NULL, updated_at = ? WHERE id = ?",
             {db::now_timestamp(), target.user.integer("id")});
  json result = sign_in_result(db, target.user.integer("id"));
  tx.commit();
  return Response::json(result);
}

}  // namespace

void register_recovery_routes(http::Router& router, AppContext& context) {
  // Only change-password, the one route here that hashes a password, is marked http::Cost::heavy.
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/auth/reset-password", bind(request_reset));
  router.post("/api/auth/reset-password/validate", bind(validate_reset));
  router.post("/api/auth/change-password", bind(change_password), http::Cost::heavy);
  router.post("/api/account/request-recovery", bind(request_recovery));
  router.post("/api/account/recover/validate", bind(validate_recovery));
  router.post("/api/account/recover", bind(recover));
  context.jobs.register_handler(
      kResetCodeJob,
      [&context](const jobs::Job& job, db::Connection& db) { mail_reset_code(context, job, db); });
  context.jobs.register_handler(kRecoveryCodeJob,
                                [&context](const jobs::Job& job, db::Connection& db) {
                                  mail_recovery_code(context, job, db);
                                });
}

}  // namespace tovu::core
