/*
 * Serves the broadcasting authorisation route. The caller must be signed in and names a socket and
 * a channel in JSON or form fields. A signature is returned only for a valid private or presence
 * channel that the channel rules admit. Rule checks go through MembershipAccess, which answers
 * from company roles and the environments table. The reply's channel_data is the exact string that
 * was signed, so the client must hand it back unchanged when subscribing.
 */
#include "realtime/broadcasting_auth.hpp"

#include "auth/channel_rules.hpp"
#include "auth/crypto.hpp"
#include "auth/session.hpp"
#include "core/user_record.hpp"
#include "http/http_error.hpp"
#include "realtime/channel_name.hpp"
#include "work/environment_access.hpp"

namespace tovu::realtime {

namespace {

using http::HttpError;
using nlohmann::json;

// Membership as the database knows it, looked up once per company.
class MembershipAccess final : public auth::ChannelAccess {
 public:
  MembershipAccess(AppContext& context, int64_t user_id) : context_(context), user_id_(user_id) {}

  int64_t user_id() const override { return user_id_; }
  bool is_company_member(int64_t company_id) const override {
    return auth::company_role(context_, user_id_, company_id).has_value();
  }
  // A missing environment, or one belonging to another company, gives false before any role
  // lookup: environment 7 with enterprise_id 3, asked about company 4, gives false.
  bool has_environment_role(int64_t company_id, int64_t environment_id) const override {
    auto& db = context_.db();
    const auto environment =
        db.query_one("SELECT enterprise_id FROM environments WHERE id = ?", {environment_id});
    return environment && environment->integer("enterprise_id") == company_id &&
           work::effective_role(db, user_id_, environment_id).has_value();
  }

 private:
  AppContext& context_;
  int64_t user_id_;
};

struct AuthRequest {
  std::string socket_id;
  std::string channel;
};

// The client sends JSON; the protocol's stock authoriser sends a form.
AuthRequest read_request(const http::Request& request) {
  const auto content_type = request.header("Content-Type").value_or("");
  if (content_type.find("application/x-www-form-urlencoded") != std::string_view::npos) {
    // Parses the form by reusing the query-string reader on a scratch request; absent fields
    // become empty strings and then fail validation with 422.
    http::Request form;
    form.query_string = request.body;
    return {form.query("socket_id").value_or(""), form.query("channel_name").value_or("")};
  }
  const json body = request.json_body();
  // A missing or non-string field reads as empty, so the same validation refuses it.
  const auto text = [&](const char* name) {
    auto found = body.find(name);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  return {text("socket_id"), text("channel_name")};
}

// What other members see of the caller on a presence channel.
json presence_info(AppContext& context, int64_t user_id) {
  const auto record = core::user_record(context.db(), user_id);
  if (!record)
    throw HttpError(401, "Sessão inválida ou expirada.");
  json info = json::object();
  // Fields absent from the user record are sent as null.
  for (const char* field :
       {"name", "status", "away_type", "profile_photo_path", "color_icon_enterprise"}) {
    info[field] = record->value(field, json());
  }
  return info;
}

http::Response authorise_channel(AppContext& context, const RealtimeServer& realtime,
                                 http::Request& request) {
  const auth::CurrentUser user = auth::require_user(context, request);
  const AuthRequest wanted = read_request(request);
  if (!is_valid_socket_id(wanted.socket_id) || !is_valid_channel_name(wanted.channel)) {
    throw http::unprocessable(
        "Canal ou conexão inválidos.",
        {{"socket_id", "Informe a conexão."}, {"channel_name", "Informe o canal."}});
  }
  const ChannelKind kind = channel_kind(wanted.channel);
  // "private-encrypted-" names are their own kind, so, like public channels, they end in 403.
  const bool authorisable =
      kind == ChannelKind::private_channel || kind == ChannelKind::presence_channel;
  if (!authorisable || !auth::may_join(wanted.channel, MembershipAccess(context, user.id)))
    throw HttpError(403, "Você não tem acesso a este canal.");

  // The signed channel data names the user, so that the realtime server knows whose each
  // subscription is (and can end it when access goes). The nonce makes every authorisation
  // new: one withdrawn cannot be offered again.
  json data = {{"user_id", std::to_string(user.id)}, {"nonce", auth::random_token(12)}};
  if (kind == ChannelKind::presence_channel)
    data["user_info"] = presence_info(context, user.id);
  // Invalid UTF-8 in the user's data is replaced instead of making the dump throw.
  const std::string channel_data = data.dump(-1, ' ', false, json::error_handler_t::replace);
  return http::Response::json(
      {{"auth", realtime.authorise(wanted.socket_id, wanted.channel, channel_data)},
       {"channel_data", channel_data}});
}

}  // namespace

void register_broadcasting_auth(http::Router& router, AppContext& context,
                                const RealtimeServer& realtime) {
  // context and realtime are captured by reference and must outlive the router.
  router.post("/api/broadcasting/auth", [&context, &realtime](http::Request& request) {
    return authorise_channel(context, realtime, request);
  });
}

}  // namespace tovu::realtime
