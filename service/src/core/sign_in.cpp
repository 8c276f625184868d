/*
 * Helpers shared by the account routes: the sign-in answer, the mail language, rate-limit checks,
 * links into the client and delayed answers.
 */
#include "core/sign_in.hpp"

#include "auth/session.hpp"
#include "core/user_record.hpp"
#include "http/http_error.hpp"

namespace tovu::core {

nlohmann::json sign_in_result(db::Connection& db, int64_t user_id) {
  // The token is issued first. The role comes from the user's membership in the current company,
  // and role_record gets nullopt when there is none. permissions is always an empty array.
  const std::string token = auth::issue_token(db, user_id);
  auto role = db.query_one(
      "SELECT m.role FROM users u JOIN enterprise_members m ON m.user_id = u.id AND "
      "m.enterprise_id = u.current_enterprise_id WHERE u.id = ?",
      {user_id});
  return {{"user", *user_record(db, user_id)},
          {"token", token},
          {"role", role_record(role ? std::optional(role->text("role")) : std::nullopt)},
          {"permissions", nlohmann::json::array()},
          {"preferences", preferences_of(db, user_id)}};
}

std::string request_language(const http::Request& request, const nlohmann::json& body) {
  std::string lang;
  if (body.is_object() && body.contains("lang") && body["lang"].is_string())
    lang = body["lang"].get<std::string>();
  else if (auto header = request.header("Accept-Language"))
    lang = std::string(*header);
  // A body lang string wins over Accept-Language. rfind(..., 0) == 0 is a prefix test:
  // "en-US,en;q=0.9" gives "en", while "pt", "EN" or nothing gives "pt-BR".
  return lang.rfind("en", 0) == 0 ? "en" : "pt-BR";
}

void limit_or_throw(AppContext& context, const std::string& key, size_t limit,
                    std::chrono::seconds window) {
  if (!context.limiter.allow(key, limit, window))
    throw http::HttpError(429, "Muitas tentativas. Aguarde um pouco e tente novamente.");
}

std::string client_link(const AppContext& context, const std::string& path_and_query) {
  std::string base = context.public_url;
  // Trailing slashes are trimmed the same way as in the release package URLs, so path_and_query
  // should start with '/'.
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return base + path_and_query;
}

http::Response held(http::Response response, std::chrono::milliseconds hold) {
  // Only send_after changes; status, headers and body pass through as built.
  response.send_after = hold;
  return response;
}

}  // namespace tovu::core
