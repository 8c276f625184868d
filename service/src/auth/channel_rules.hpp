#pragma once

#include <cstdint>
#include <string_view>

namespace tovu::auth {

// What the channel rules may ask about the caller of /broadcasting/auth.
class ChannelAccess {
 public:
  virtual ~ChannelAccess() = default;
  virtual int64_t user_id() const = 0;
  virtual bool is_company_member(int64_t company_id) const = 0;
  // The environment is the company's, not trashed, and the caller holds a role in it.
  virtual bool has_environment_role(int64_t company_id, int64_t environment_id) const = 0;
};

// Whether the caller may join a private or presence channel. Every channel kind has one rule;
// a channel no rule names is refused:
//   private-user.{user}                       only that user
//   private-enterprise.{company}              members of the company
//   presence-enterprise.{company}             members of the company
//   private-enterprise.{company}.user.{user}  only that user, while a member
//   private-enterprise.{company}.environment.{environment}
//                                             people with a role in that company's environment
bool may_join(std::string_view channel, const ChannelAccess& access);

}  // namespace tovu::auth
