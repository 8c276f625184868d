/*
 * Serves a user's language, desktop theme, per-company layout and avatar colour, and the public
 * lookup of an invitation's address. Apart from that lookup, handlers authenticate the caller,
 * collect field errors, and write only once validation passes. Language and theme changes are
 * published on the user's private channel, passing the X-Socket-ID header as the socket to leave
 * out. The layout is keyed by the company of the caller's scope, while the avatar colour takes the
 * company from the path and checks membership itself.
 */
#include <regex>

#include "auth/session.hpp"
#include "core/company_routes.hpp"
#include "core/invitations.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/bounded_json.hpp"
#include "http/http_error.hpp"

namespace tovu::core {

using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

// These are the only keys put_layout stores; any other key makes the whole request fail.
const std::vector<std::string> kLayoutStyles = {"my_calendar_style", "my_tasks_style",
                                                "my_notes_style", "chats_style"};
const std::vector<std::string> kPanelSizes = {"sidebar", "modal", "full"};

bool one_of(const std::vector<std::string>& allowed, const std::string& value) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// "pt_BR", "pt-br" and "PT-BR" are all "pt-BR"; "en-US" is "en".
std::optional<std::string> normalise_language(std::string lang) {
  for (char& c : lang) {
    if (c == '_')
      c = '-';
  }
  std::string lower = lang;
  for (char& c : lower)
    c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  // Comparisons use the lower-cased copy: pt-br and pt give pt-BR, and any value beginning with
  // en, such as en-GB, gives en; everything else is unsupported.
  if (lower == "pt-br" || lower == "pt")
    return "pt-BR";
  if (lower.rfind("en", 0) == 0)
    return "en";
  return std::nullopt;
}

void publish_preference(AppContext& context, const Request& request, int64_t user_id,
                        const std::string& type, const std::string& value) {
  context.publish({"private-user." + std::to_string(user_id)}, "user.preference.updated",
                  {{"data", {{"type", type}, {"value", value}}}},
                  std::string(request.header("X-Socket-ID").value_or("")));
}

Response get_language(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  auto row = context.db().query_one("SELECT language FROM users WHERE id = ?", {caller.user.id});
  // The row is used unchecked, relying on the authenticated user's row existing.
  return Response::json({{"language", row->text("language")}});
}

Response set_language(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const auto language = normalise_language(fields.text("language", "O idioma é obrigatório."));
  // A missing value is already reported by fields.text, so has_error keeps the unsupported message
  // from being added on top of it.
  if (!language && !fields.has_error("language"))
    fields.reject("language", "Idioma não suportado.");
  // The dereferences of language below rely on check stopping the request whenever an error was
  // recorded.
  fields.check();
  context.db().execute("UPDATE users SET language = ?, updated_at = ? WHERE id = ?",
                       {*language, db::now_timestamp(), caller.user.id});
  publish_preference(context, request, caller.user.id, "language", *language);
  return Response::json({{"language", *language}});
}

Response get_theme(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  auto row =
      context.db().query_one("SELECT desktop_theme FROM users WHERE id = ?", {caller.user.id});
  return Response::json({{"desktop_theme", row->text("desktop_theme")}});
}

Response set_theme(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string theme = fields.text("theme", "O tema é obrigatório.");
  // An empty theme was already reported as required, so only non-empty values are tested against
  // light, dark and system.
  if (!theme.empty() && !one_of({"light", "dark", "system"}, theme))
    fields.reject("theme", "Tema inválido.");
  fields.check();
  context.db().execute("UPDATE users SET desktop_theme = ?, updated_at = ? WHERE id = ?",
                       {theme, db::now_timestamp(), caller.user.id});
  publish_preference(context, request, caller.user.id, "theme", theme);
  return Response::json({{"desktop_theme", theme}});
}

auth::CompanyScope require_company(const auth::Caller& caller) {
  if (!caller.company)
    throw HttpError(422, "Informe a empresa no cabeçalho X-Enterprise-Id.");
  return *caller.company;
}

Response get_layout(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const auto company = require_company(caller);
  auto row = context.db().query_one(
      "SELECT layout FROM enterprise_preferences WHERE enterprise_id = ? AND user_id = ?",
      {company.id, caller.user.id});
  // No stored row, or a stored value that is not an object after parsing, both come back as an
  // empty object.
  json layout = row ? http::parse_bounded_json(row->text("layout")).value : json::object();
  if (!layout.is_object())
    layout = json::object();
  return Response::json({{"data", layout}});
}

Response put_layout(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const auto company = require_company(caller);
  json body = request.json_body();
  // The layout may arrive wrapped in data or bare.
  if (body.contains("data") && body["data"].is_object())
    body = body["data"];
  std::vector<http::FieldError> errors;
  json layout = json::object();
  // Each style is validated and reduced to card_painel_size; for example,
  // {"chats_style":{"card_painel_size":"modal","x":1}} stores only the size. Every bad key is
  // reported, and nothing is saved if any fails.
  for (const auto& [style, value] : body.items()) {
    const bool valid = one_of(kLayoutStyles, style) && value.is_object() &&
                       value.contains("card_painel_size") &&
                       value["card_painel_size"].is_string() &&
                       one_of(kPanelSizes, value["card_painel_size"].get<std::string>());
    if (!valid) {
      errors.push_back({style, "Preferência de layout inválida."});
      continue;
    }
    layout[style] = {{"card_painel_size", value["card_painel_size"]}};
  }
  if (!errors.empty())
    throw http::unprocessable("Preferências inválidas.", errors);
  // The stored layout is replaced, not merged, so styles left out of the request are dropped.
  context.db().execute(
      "INSERT INTO enterprise_preferences (enterprise_id, user_id, layout) VALUES (?, ?, ?) "
      "ON CONFLICT (enterprise_id, user_id) DO UPDATE SET layout = excluded.layout",
      {company.id, caller.user.id, layout.dump()});
  return Response::json({{"data", layout}});
}

Response set_icon_color(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string color = fields.text("color", "A cor é obrigatória.");
  // The value must be exactly # followed by six hex digits: #1A2b3C passes, while #FFF and 1A2B3C
  // do not.
  static const std::regex hex_color("^#[0-9A-Fa-f]{6}$");
  if (!color.empty() && !std::regex_match(color, hex_color))
    fields.reject("color", "Cor inválida.");
  fields.check();
  // The colour is validated first, so a bad colour answers 422 before membership is checked. An
  // unparseable id, or a company for which company_role gives nothing, answers 403.
  const auto company = http::parse_id(request.param("company_id"));
  if (!company || !auth::company_role(context, caller.user.id, *company))
    throw HttpError(403, "Você não tem acesso a esta empresa.");
  context.db().execute(
      "UPDATE enterprise_members SET icon_color = ? WHERE enterprise_id = ? AND user_id = ?",
      {color, *company, caller.user.id});
  return Response::json({{"color", color}});
}

// Public: the address an invitation was sent to, so that sign-up can fill it in.
Response invitation_email(AppContext& context, Request& request) {
  // This route needs no authentication. An unknown, accepted or expired invitation, or one whose
  // company is deleted, answers 404.
  auto email = invited_email(context.db(), request.param("invite"));
  if (!email)
    throw HttpError(404, "Convite não encontrado ou expirado.");
  return Response::json({{"email", *email}});
}

}  // namespace

void register_preference_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/user-language", bind(get_language));
  router.post("/api/user-language", bind(set_language));
  router.get("/api/user-theme", bind(get_theme));
  router.post("/api/user-theme", bind(set_theme));
  router.get("/api/enterprise/preferences", bind(get_layout));
  router.put("/api/enterprise/preferences", bind(put_layout));
  router.put("/api/user-icon-color/{company_id}", bind(set_icon_color));
  router.get("/api/enterprise/enjoy-by-mail/{invite}", bind(invitation_email));
}

}  // namespace tovu::core
