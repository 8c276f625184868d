/*
 * Serves the PUT that sets where one environment shows an item field. The handler authenticates,
 * requires complete access to the environment inside a write transaction, reads the field key and
 * the view option from the body, upserts one row per environment and field, commits, and only then
 * publishes the change. Field keys are normalised first: a native key passes unchanged, a short
 * name the screens send maps to its stored key, and anything else is rejected before any write.
 */
#include "work/field_visibility_routes.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "realtime/publisher.hpp"
#include "work/environment_access.hpp"
#include "work/environment_record.hpp"
#include "work/structure_fields.hpp"
#include "work/work_events.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::Request;
using http::Response;
using nlohmann::json;

// Consulted only after kNativeFields, so a key that is already native never goes through this
// table.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kShortNames = {{
    {"date", "due_date"},
    {"dateCreate", "created_at"},
    {"lastUpdated", "status_changed_at"},
    {"dateConclusion", "date_conclusion"},
    {"tags", "labels"},
    {"responsibles", "responsables"},
}};

// The comparison against these is exact and case-sensitive, so "both" is refused.
constexpr std::array<std::string_view, 4> kViewOptions = {"BOTH", "CARD", "DETAIL", "NONE"};

// The stored key of a native item field: its own key, or the short name the screens use.
std::optional<std::string> native_field_key(std::string_view sent) {
  // An exact match on a native key returns the sent text itself.
  for (const auto& field : kNativeFields) {
    if (field.key == sent)
      return std::string(sent);
  }
  // For example "tags" becomes "labels" and "dateCreate" becomes "created_at".
  for (const auto& [short_name, key] : kShortNames) {
    if (short_name == sent)
      return std::string(key);
  }
  return std::nullopt;
}

// True only for a non-empty run of ASCII digits such as "42"; "" and "-4" are false. It only picks
// which rejection message a non-native field gets.
bool is_field_id(std::string_view key) {
  return !key.empty() &&
         std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stored key, or the field rejected: custom fields (numeric ids) wait for their table.
std::string read_field(BodyFields& fields) {
  const std::string sent = fields.text("field", "Informe o campo.");
  // Stops at the reading error so that the field carries only that one rejection.
  if (fields.has_error("field"))
    return {};
  if (auto key = native_field_key(sent))
    return *key;
  // A digit-only text is taken as a custom field id and gets its own message; both branches
  // reject, so no custom field gets through here.
  if (is_field_id(sent))
    fields.reject("field", "Campo personalizado não encontrado neste ambiente.");
  else
    fields.reject("field", "Campo desconhecido: " + sent + ".");
  return {};
}

// `view_option`, or the older `hidden` flag (hidden: NONE, shown: BOTH).
std::string read_view_option(BodyFields& fields) {
  // view_option wins whenever it is present and not null; an explicit null falls through to the
  // hidden flag.
  if (present(fields, "view_option") && !fields.raw()["view_option"].is_null()) {
    const std::string option = fields.optional_text("view_option").value_or("");
    // The has_error test keeps a type error from optional_text from gaining a second rejection; a
    // non-text value reads as "", which is not in the list.
    if (std::find(kViewOptions.begin(), kViewOptions.end(), option) == kViewOptions.end() &&
        !fields.has_error("view_option"))
      fields.reject("view_option", "Use BOTH, CARD, DETAIL ou NONE.");
    return option;
  }
  if (auto hidden = fields.optional_bool("hidden"))
    return *hidden ? "NONE" : "BOTH";
  // With neither key usable the error lands on view_option, unless hidden was sent with a bad
  // type, whose own error then stands alone.
  if (!fields.has_error("hidden"))
    fields.reject("view_option", "Informe view_option.");
  return {};
}

Response update_field_visibility(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const int64_t environment_id = path_id(request, "environment_id", "Ambiente não encontrado.");
  auto& db = context.db();
  auto tx = db.transaction();
  // Changing visibility needs complete access; view access is not enough.
  const auto scope =
      require_environment(db, caller.user.id, environment_id, EnvironmentRole::complete_access);
  BodyFields fields(request.json_body());
  const std::string field = read_field(fields);
  const std::string option = read_view_option(fields);
  // All body errors are reported together, before anything is written.
  fields.check();
  // ON CONFLICT on (environment_id, field) keeps one row per pair: a second PUT for the same field
  // replaces view_option and updated_at instead of adding a row.
  db.execute(
      "INSERT INTO environment_field_visibility (environment_id, field, view_option, updated_at) "
      "VALUES (?, ?, ?, ?) ON CONFLICT (environment_id, field) DO UPDATE SET view_option = "
      "excluded.view_option, updated_at = excluded.updated_at",
      {scope.id, field, option, db::now_timestamp()});
  tx.commit();
  // Published after the commit, so listeners never hear of a value that could still roll back; the
  // requester's socket id goes with it.
  publish_field_visibility_updated(context, scope.company_id, scope.id, field, option,
                                   realtime::requester_socket_id(request));
  // The answer echoes the stored key, not the sent one: a request for "tags" answers "labels".
  return Response::json({{"environment_id", scope.id}, {"field", field}, {"view_option", option}});
}

}  // namespace

void register_field_visibility_routes(http::Router& router, AppContext& context) {
  router.put("/api/environment/{environment_id}/field-visibility",
             bind_context(context, update_field_visibility));
}

}  // namespace tovu::work
