/*
 * Tracks whether users are online, absent or offline and keeps their notification preferences.
 * Each open client connection is a row in presence_connections upserted by heartbeat. Disconnect
 * and sweep_silent_connections delete rows, and a user left with none goes offline. Status writes
 * go through set_status, which guards a manual absence against automatic returns to online. Every
 * real change is announced on the channels of all the user's non-deleted companies. Notification
 * preferences are a JSON object merged over fixed defaults on read and on save.
 */
#include "core/presence.hpp"

#include "auth/session.hpp"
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

std::string socket_of(const Request& request) {
  return std::string(request.header("X-Socket-ID").value_or(""));
}

// Publishes the status on every company channel of the user.
void announce_status(AppContext& context, int64_t user_id, const std::string& name,
                     const std::string& status, bool is_auto, const std::string& except_socket) {
  // There is one channel per company the user belongs to, skipping soft-deleted companies; a user
  // with none gets no announcement.
  std::vector<std::string> channels;
  for (const auto& row : context.db().query(
           "SELECT m.enterprise_id FROM enterprise_members m JOIN enterprises e ON e.id = "
           "m.enterprise_id WHERE m.user_id = ? AND e.deleted_at IS NULL",
           {user_id})) {
    channels.push_back("private-enterprise." + std::to_string(row.integer("enterprise_id")));
  }
  if (channels.empty())
    return;
  context.publish(
      channels, "toggle.user.status",
      {{"user_id", user_id}, {"user_name", name}, {"status", status}, {"is_auto", is_auto}},
      except_socket);
}

// changed says whether the row was written; status is the one in effect afterwards, which stays
// the old one when a manual absence blocks an automatic online.
struct StatusChange {
  bool changed = false;
  std::string status;
};

// Sets the status unless it already is that; a manual absence is kept against automatic changes
// to "online" (heartbeats, activity) but not against the user's own choice.
StatusChange set_status(db::Connection& db, int64_t user_id, const std::string& status,
                        const std::optional<std::string>& away_type, bool user_choice) {
  auto row = db.query_one("SELECT status, away_type FROM users WHERE id = ?", {user_id});
  if (!row)
    return {};
  const bool manual_absence =
      row->text("status") == "absent" && row->optional_text("away_type") == "manual";
  // Example: a user absent with away_type manual, asked online by a heartbeat (user_choice false),
  // stays absent and nothing is written.
  if (!user_choice && manual_absence && status == "online")
    return {false, row->text("status")};
  // Writing only on a real change is what keeps repeated heartbeats from announcing the same
  // status again.
  if (row->text("status") == status && row->optional_text("away_type") == away_type)
    return {false, status};
  db.execute("UPDATE users SET status = ?, away_type = ?, updated_at = ? WHERE id = ?",
             {status, away_type ? db::Value(*away_type) : db::Value(nullptr), db::now_timestamp(),
              user_id});
  return {true, status};
}

// Any sign of life brings an offline user back online (never over a manual absence).
void come_online(AppContext& context, const auth::CurrentUser& user, const Request& request) {
  // Only an offline status, as read when the caller was authenticated, is acted on; an absent user
  // stays absent here, and set_status re-reads the row before writing.
  if (user.status != "offline")
    return;
  auto change = set_status(context.db(), user.id, "online", std::nullopt, false);
  if (change.changed)
    announce_status(context, user.id, user.name, "online", true, socket_of(request));
}

Response activity(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  // A missing active flag counts as true; false answers ok and changes nothing.
  const bool active = fields.optional_bool("active").value_or(true);
  fields.check();
  if (active)
    come_online(context, caller.user, request);
  return Response::json({{"message", "ok"}});
}

Response heartbeat(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string connection = fields.text("connection_id", "A conexão é obrigatória.");
  const std::string device = fields.optional_text("device").value_or("web");
  const std::string state = fields.optional_text("state").value_or("active");
  // Ids over 100 characters are rejected; device defaults to web and state to active, and all
  // errors are raised together by check.
  if (connection.size() > 100)
    fields.reject("connection_id", "Conexão inválida.");
  if (device != "desktop" && device != "web")
    fields.reject("device", "Dispositivo inválido.");
  if (state != "active" && state != "idle")
    fields.reject("state", "Estado inválido.");
  fields.check();
  auto& db = context.db();
  // A connection id belongs to the user who first sent it; another user cannot take it over.
  const auto changed = db.execute(
      "INSERT INTO presence_connections (connection_id, user_id, device, state, last_seen_at) "
      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (connection_id) DO UPDATE SET device = excluded.device, "
      "state = excluded.state, last_seen_at = excluded.last_seen_at "
      "WHERE presence_connections.user_id = excluded.user_id",
      {connection, caller.user.id, device, state, db::now_timestamp()});
  // The conditional update writes nothing when the id is held by another user, so zero changed
  // rows means the id belongs to someone else; a new id or the caller's own id changes one row.
  if (changed == 0)
    throw HttpError(403, "Esta conexão pertence a outra sessão.");
  come_online(context, caller.user, request);
  // The status after this sign of life: the change it caused is announced to every socket but the
  // caller's, so the page learns it here. A page reloaded after its last connection went offline
  // would otherwise keep showing the offline status it was authorised with.
  auto now = db.query_one("SELECT status, away_type FROM users WHERE id = ?", {caller.user.id});
  json answer = {{"message", "ok"}};
  if (now) {
    answer["status"] = now->text("status");
    const auto away_type = now->optional_text("away_type");
    answer["away_type"] = away_type ? json(*away_type) : json(nullptr);
  }
  return Response::json(answer);
}

void go_offline_if_alone(AppContext& context, int64_t user_id, const std::string& except_socket) {
  auto& db = context.db();
  // Any remaining connection, on any device, keeps the current status.
  if (db.query_one("SELECT 1 FROM presence_connections WHERE user_id = ?", {user_id}))
    return;
  auto user = db.query_one("SELECT name FROM users WHERE id = ?", {user_id});
  if (!user)
    return;
  // Going offline replaces any status, including a manual absence, and clears away_type.
  auto change = set_status(db, user_id, "offline", std::nullopt, true);
  if (change.changed)
    announce_status(context, user_id, user->text("name"), "offline", true, except_socket);
}

Response disconnect(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string connection = fields.text("connection_id", "A conexão é obrigatória.");
  fields.check();
  // Only the caller's own connection can be deleted; an unknown id deletes nothing, but the
  // offline check still runs.
  context.db().execute("DELETE FROM presence_connections WHERE connection_id = ? AND user_id = ?",
                       {connection, caller.user.id});
  go_offline_if_alone(context, caller.user.id, socket_of(request));
  return Response::json({{"message", "ok"}});
}

Response change_status(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  const std::string status = fields.text("status", "O status é obrigatório.");
  const bool is_auto = fields.optional_bool("is_auto").value_or(false);
  if (!status.empty() && status != "online" && status != "absent")
    fields.reject("status", "Status inválido.");
  fields.check();
  std::optional<std::string> away_type;
  // Example: absent with is_auto true stores away_type auto, and without it manual; online stores
  // no away_type.
  if (status == "absent")
    away_type = is_auto ? "auto" : "manual";
  // An automatic "online" never ends a manual absence; the user's own choice always does.
  auto change = set_status(context.db(), caller.user.id, status, away_type, !is_auto);
  if (change.changed)
    announce_status(context, caller.user.id, caller.user.name, change.status, is_auto,
                    socket_of(request));
  // The answer carries the status in effect after set_status, which stays absent when an automatic
  // online met a manual absence.
  return Response::json(
      {{"status", change.status}, {"away_type", away_type ? json(*away_type) : json(nullptr)}});
}

// Every read starts from these defaults, and stored keys override them.
const json kDefaultNotifications = {{"master_enabled", true},
                                    {"deliver_desktop", true},
                                    {"default_level", "all"},
                                    {"dnd", {{"enabled", false}}}};

json notification_preferences(db::Connection& db, int64_t user_id) {
  json merged = kDefaultNotifications;
  auto row = db.query_one(
      "SELECT notifications FROM user_notification_preferences WHERE user_id = ?", {user_id});
  if (row) {
    const json stored = http::parse_bounded_json(row->text("notifications")).value;
    // merge_patch overrides key by key and recurses into objects such as dnd, so a stored
    // {"dnd":{"enabled":true}} keeps the other defaults; a stored value that is not an object is
    // ignored.
    if (stored.is_object())
      merged.merge_patch(stored);
  }
  return merged;
}

Response get_user_preferences(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  return Response::json(
      {{"data", {{"notifications", notification_preferences(context.db(), caller.user.id)}}}});
}

Response save_user_preferences(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const json body = request.json_body();
  if (!body.contains("notifications") || !body["notifications"].is_object())
    throw http::unprocessable("Preferências inválidas.", {{"notifications", "Envie um objeto."}});
  const json& partial = body["notifications"];
  std::vector<http::FieldError> errors;
  // Only the types of known keys are checked; other keys, and the contents of dnd, are stored as
  // sent.
  for (const char* flag : {"master_enabled", "deliver_desktop"}) {
    if (partial.contains(flag) && !partial[flag].is_boolean())
      errors.push_back({std::string("notifications.") + flag, "Deve ser verdadeiro ou falso."});
  }
  if (partial.contains("default_level") &&
      !(partial["default_level"].is_string() &&
        json({"all", "mentions", "none"}).contains(partial["default_level"])))
    errors.push_back({"notifications.default_level", "Nível inválido."});
  if (partial.contains("dnd") && !partial["dnd"].is_object())
    errors.push_back({"notifications.dnd", "Deve ser um objeto."});
  if (!errors.empty())
    throw http::unprocessable("Preferências inválidas.", errors);
  auto& db = context.db();
  // Reading the current preferences and writing the merged result share one transaction, so the
  // write is based on the row just read.
  auto tx = db.transaction();
  json merged = notification_preferences(db, caller.user.id);
  // A null in the patch removes that key from the stored object, so the next read shows its
  // default again; for example, default_level null makes it all.
  merged.merge_patch(partial);
  db.execute(
      "INSERT INTO user_notification_preferences (user_id, notifications) VALUES (?, ?) "
      "ON CONFLICT (user_id) DO UPDATE SET notifications = excluded.notifications",
      {caller.user.id, merged.dump()});
  tx.commit();
  return Response::json({{"data", {{"notifications", merged}}}});
}

}  // namespace

void sweep_silent_connections(AppContext& context, std::chrono::seconds silence) {
  auto& db = context.db();
  // Example: with a silence of 90 seconds, a connection last seen two minutes ago is older than
  // the cutoff and is removed.
  const auto cutoff = db::to_timestamp(std::chrono::system_clock::now() - silence);
  std::vector<int64_t> users;
  {
    // Users are collected and their stale rows deleted in one transaction, so the list matches
    // exactly the rows removed.
    auto tx = db.transaction();
    for (const auto& row : db.query(
             "SELECT DISTINCT user_id FROM presence_connections WHERE last_seen_at < ?", {cutoff}))
      users.push_back(row.integer("user_id"));
    db.execute("DELETE FROM presence_connections WHERE last_seen_at < ?", {cutoff});
    tx.commit();
  }
  // After commit, each affected user goes offline only if no other connection remains, and a real
  // change is announced to their companies.
  for (int64_t user_id : users)
    go_offline_if_alone(context, user_id, "");
}

// Registers the presence routes, with every handler bound to this context.
void register_presence_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.post("/api/user/activity", bind(activity));
  router.post("/api/presence/heartbeat", bind(heartbeat));
  router.post("/api/presence/disconnect", bind(disconnect));
  router.post("/api/users/status", bind(change_status));
}

void register_user_preference_routes(http::Router& router, AppContext& context) {
  auto bind = [&context](auto handler) { return bind_context(context, handler); };
  router.get("/api/user-preferences", bind(get_user_preferences));
  router.post("/api/user-preferences", bind(save_user_preferences));
}

}  // namespace tovu::core
