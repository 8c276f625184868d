/*
 * Turns work-area changes into realtime messages through AppContext's publish, publish_personal
 * and end_subscriptions. Company-wide news about an environment passes through company_view, which
 * reduces a private environment to its id, while the environment's own channel gets the whole
 * record. Permission changes go to the environment's channel and to the users' own channels. Where
 * access is lost, subscriptions end only after the message is published, so the people being
 * removed still receive it.
 */
#include "work/work_events.hpp"

#include "realtime/core_events.hpp"

namespace tovu::work {

namespace {

using nlohmann::json;

// What the whole company may learn of an environment.
json company_view(const EnvironmentNews& news) {
  // For example, a private environment 7 goes out as {"environment":{"id":7}}, without its name or
  // any other field of the record.
  if (news.is_private)
    return {{"environment", {{"id", news.environment_id}}}};
  return {{"environment", news.record}};
}

// JSON null here stands for no access left.
json role_value(const std::optional<auth::EnvironmentRole>& role) {
  return role ? json(auth::environment_role_name(*role)) : json(nullptr);
}

json permission_payload(int64_t environment_id, int64_t user_id,
                        const std::optional<auth::EnvironmentRole>& role) {
  return {{"environment_id", environment_id},
          {"user_id", user_id},
          {"role_environment", role_value(role)}};
}

}  // namespace

// For example, company 3 and environment 7 give company_channel(3) followed by ".environment.7".
std::string environment_channel(int64_t company_id, int64_t environment_id) {
  return realtime::company_channel(company_id) + ".environment." + std::to_string(environment_id);
}

void publish_environment_created(AppContext& context, const EnvironmentNews& news,
                                 const std::string& except_socket_id) {
  context.publish({realtime::company_channel(news.company_id)}, "environment.created",
                  company_view(news), except_socket_id);
}

void publish_environment_updated(AppContext& context, const EnvironmentNews& news,
                                 const std::string& except_socket_id) {
  context.publish({realtime::company_channel(news.company_id)}, "environment.updated",
                  company_view(news), except_socket_id);
  // Only people with a role join this channel, so the full record is sent here even when the
  // environment is private.
  context.publish({environment_channel(news.company_id, news.environment_id)},
                  "environment.updated", {{"environment", news.record}}, except_socket_id);
}

void publish_environment_deleted(AppContext& context, int64_t company_id, int64_t environment_id,
                                 const std::string& except_socket_id) {
  context.publish({realtime::company_channel(company_id)}, "environment.deleted",
                  {{"environment_id", environment_id}}, except_socket_id);
}

void publish_permission_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                                int64_t user_id, const std::optional<auth::EnvironmentRole>& role,
                                const std::string& except_socket_id) {
  const std::string channel = environment_channel(company_id, environment_id);
  // This is published before any subscription ends, so a person whose role becomes null still gets
  // that null on the environment's channel.
  context.publish({channel, realtime::user_channel(user_id)}, "environment.permission.updated",
                  permission_payload(environment_id, user_id, role), except_socket_id);
  if (!role)
    context.end_subscriptions(channel, std::vector<int64_t>{user_id});
}

void publish_access_lost(AppContext& context, int64_t company_id, int64_t environment_id,
                         const std::vector<int64_t>& user_ids, bool everyone,
                         const std::string& except_socket_id) {
  const std::string channel = environment_channel(company_id, environment_id);
  // With no users no message is sent, and only the everyone case can still end subscriptions.
  if (!user_ids.empty()) {
    // One message: each user's own payload reaches only their subscriptions, on the
    // environment's channel and on their user channel.
    std::vector<std::string> channels = {channel};
    std::vector<std::pair<int64_t, json>> payloads;
    // The list is the environment channel plus one user channel per id, so three users make four
    // channels.
    channels.reserve(user_ids.size() + 1);
    payloads.reserve(user_ids.size());
    for (int64_t user_id : user_ids) {
      channels.push_back(realtime::user_channel(user_id));
      payloads.emplace_back(user_id, permission_payload(environment_id, user_id, std::nullopt));
    }
    context.publish_personal(channels, "environment.permission.updated", payloads,
                             except_socket_id);
  }
  // everyone ends every subscription to the channel, whatever user_ids holds. Otherwise only the
  // listed users' subscriptions end, and an empty list ends none.
  if (everyone)
    context.end_subscriptions(channel, std::nullopt);
  else if (!user_ids.empty())
    context.end_subscriptions(channel, user_ids);
}

void publish_pipeline_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                              const std::string& except_socket_id) {
  // Carries only the environment id, not the changed structure.
  context.publish({environment_channel(company_id, environment_id)}, "pipeline.updated",
                  {{"environment_id", environment_id}}, except_socket_id);
}

void publish_tags_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                          const std::string& except_socket_id) {
  context.publish({environment_channel(company_id, environment_id)}, "environment.tags.updated",
                  {{"environment_id", environment_id}}, except_socket_id);
}

void publish_field_visibility_updated(AppContext& context, int64_t company_id,
                                      int64_t environment_id, const std::string& field,
                                      const std::string& view_option,
                                      const std::string& except_socket_id) {
  context.publish(
      {environment_channel(company_id, environment_id)}, "field.visibility.updated",
      {{"environment_id", environment_id}, {"field", field}, {"view_option", view_option}},
      except_socket_id);
}

}  // namespace tovu::work
