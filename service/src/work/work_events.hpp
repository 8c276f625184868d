#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_context.hpp"
#include "auth/environment_role.hpp"

namespace tovu::work {

// The realtime events of the work area. Every helper is called after the change has committed;
// `except_socket_id` is the requester's connection (realtime::requester_socket_id), left out.

// `private-enterprise.{company}.environment.{environment}`: only people with a role there join.
std::string environment_channel(int64_t company_id, int64_t environment_id);

// What an environment looks like to one who may see it (environment_record with no viewer).
struct EnvironmentNews {
  int64_t company_id = 0;
  int64_t environment_id = 0;
  bool is_private = false;
  nlohmann::json record;  // the shared record, without anyone's own permission
};

// `environment.created` on the company channel. A private environment goes out as its id only,
// so that people outside it never learn its name.
void publish_environment_created(AppContext& context, const EnvironmentNews& news,
                                 const std::string& except_socket_id);
// `environment.updated` on the company channel (id only when private) and, with the whole
// record, on the environment's channel.
void publish_environment_updated(AppContext& context, const EnvironmentNews& news,
                                 const std::string& except_socket_id);
// `environment.deleted` with `environment_id` on the company channel.
void publish_environment_deleted(AppContext& context, int64_t company_id, int64_t environment_id,
                                 const std::string& except_socket_id);

// One person's role changed (null: no access left). `environment.permission.updated` with
// `environment_id`, `user_id` and `role_environment` on the environment's channel, for every
// member's lists, and on that person's user channel. When the role is null the person's
// subscriptions to the environment's channel end right after.
void publish_permission_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                                int64_t user_id, const std::optional<auth::EnvironmentRole>& role,
                                const std::string& except_socket_id);

// Several people lost access at once (the environment was made private, or trashed): each gets
// `environment.permission.updated` with a null role on the environment's channel and on their
// user channel, addressed to them alone, in one message whatever their number; then their
// subscriptions to the environment's channel end. `everyone` ends every subscription to it.
void publish_access_lost(AppContext& context, int64_t company_id, int64_t environment_id,
                         const std::vector<int64_t>& user_ids, bool everyone,
                         const std::string& except_socket_id);

// Structure changes on the environment's channel: `pipeline.updated` and
// `environment.tags.updated` with `environment_id`; `field.visibility.updated` with
// `environment_id`, `field` and `view_option`.
void publish_pipeline_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                              const std::string& except_socket_id);
void publish_tags_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                          const std::string& except_socket_id);
void publish_field_visibility_updated(AppContext& context, int64_t company_id,
                                      int64_t environment_id, const std::string& field,
                                      const std::string& view_option,
                                      const std::string& except_socket_id);

}  // namespace tovu::work
