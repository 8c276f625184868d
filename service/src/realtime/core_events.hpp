#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app_context.hpp"

namespace tovu::realtime {

// The channels every signed-in client joins.
std::string user_channel(int64_t user_id);
std::string company_channel(int64_t company_id);
std::string company_presence_channel(int64_t company_id);
std::string company_user_channel(int64_t company_id, int64_t user_id);

// A member's role in a company changed: `enterprise.member.role.updated` with `user_id` and
// `role` on the company channel, so every member's lists follow.
void publish_member_role_updated(const PublishEvent& publish, int64_t company_id, int64_t user_id,
                                 const nlohmann::json& role, const std::string& except_socket_id);

// What changed in a member's own standing in a company.
struct CompanyStandingChange {
  nlohmann::json role;                  // the new role, or null when the member left
  bool removed = false;                 // taken out of the company
  bool is_deleted = false;              // the company itself is gone
  nlohmann::json suggested_enterprise;  // where the client goes instead, or null
};

// `enterprise.role.updated` on that member's company-user channel.
void publish_company_role_updated(const PublishEvent& publish, int64_t company_id, int64_t user_id,
                                  const CompanyStandingChange& change,
                                  const std::string& except_socket_id);

}  // namespace tovu::realtime
