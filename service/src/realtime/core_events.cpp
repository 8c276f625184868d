/*
 * Builds the channel names for users and companies and publishes the two role-change events
 * through the given PublishEvent callable. The company-user channel adds to the company channel's
 * name, so both events for one company share its prefix. Each publish leaves out the given socket
 * id.
 */
#include "realtime/core_events.hpp"

namespace tovu::realtime {

std::string user_channel(int64_t user_id) {
  return "private-user." + std::to_string(user_id);
}

std::string company_channel(int64_t company_id) {
  return "private-enterprise." + std::to_string(company_id);
}

std::string company_presence_channel(int64_t company_id) {
  return "presence-enterprise." + std::to_string(company_id);
}

// Example: company 7 and user 3 give "private-enterprise.7.user.3".
std::string company_user_channel(int64_t company_id, int64_t user_id) {
  return company_channel(company_id) + ".user." + std::to_string(user_id);
}

void publish_member_role_updated(const PublishEvent& publish, int64_t company_id, int64_t user_id,
                                 const nlohmann::json& role, const std::string& except_socket_id) {
  publish({company_channel(company_id)}, "enterprise.member.role.updated",
          {{"user_id", user_id}, {"role", role}}, except_socket_id);
}

void publish_company_role_updated(const PublishEvent& publish, int64_t company_id, int64_t user_id,
                                  const CompanyStandingChange& change,
                                  const std::string& except_socket_id) {
  // Goes only to that member's own company-user channel. All four fields are sent as given, nulls
  // included.
  publish({company_user_channel(company_id, user_id)}, "enterprise.role.updated",
          {{"role", change.role},
           {"removed", change.removed},
           {"is_deleted", change.is_deleted},
           {"suggested_enterprise", change.suggested_enterprise}},
          except_socket_id);
}

}  // namespace tovu::realtime
