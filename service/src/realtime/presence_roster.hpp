#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovu::realtime {

// Who is on each presence channel. Members are counted per user id: a user with two connections
// is one member, added when the first joins and removed when the last leaves. Safe from any
// thread.
class PresenceRoster {
 public:
  struct Joined {
    bool first = false;     // this connection made the user a member
    nlohmann::json roster;  // {"ids": [...], "hash": {id: info}, "count": n} after the join
  };
  Joined join(const std::string& channel, const std::string& user_id, nlohmann::json user_info);
  // Returns true when the user's last connection left, so the member is gone.
  bool leave(const std::string& channel, const std::string& user_id);

  nlohmann::json roster(const std::string& channel) const;
  size_t member_count(const std::string& channel) const;
  size_t connection_count(const std::string& channel, const std::string& user_id) const;

  struct Membership {
    std::string channel;
    std::string user_id;
    nlohmann::json user_info;
  };
  // Every member of every channel, once each.
  std::vector<Membership> memberships() const;

 private:
  struct Member {
    size_t connections = 0;
    nlohmann::json info;
  };
  using Members = std::map<std::string, Member>;
  static nlohmann::json describe(const Members& members);

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Members> channels_;
};

// The presence data of a subscription: {"ids": [...], "hash": {id: info}, "count": n}.
nlohmann::json presence_summary(const std::map<std::string, nlohmann::json>& members);

}  // namespace tovu::realtime
