/*
 * Keeps presence membership per channel under one mutex, counting connections per user so that a
 * user becomes a member once and leaves only with its last connection. A channel is erased when
 * its last member goes, so every stored channel has at least one member. Rosters are rendered by
 * presence_summary.
 */
#include "realtime/presence_roster.hpp"

namespace tovu::realtime {

// The ids and the hash keys come out sorted by user id, because members is a std::map.
nlohmann::json presence_summary(const std::map<std::string, nlohmann::json>& members) {
  nlohmann::json ids = nlohmann::json::array();
  nlohmann::json hash = nlohmann::json::object();
  for (const auto& [id, info] : members) {
    ids.push_back(id);
    hash[id] = info;
  }
  return {{"ids", std::move(ids)}, {"hash", std::move(hash)}, {"count", members.size()}};
}

nlohmann::json PresenceRoster::describe(const Members& members) {
  std::map<std::string, nlohmann::json> infos;
  for (const auto& [id, member] : members)
    infos.emplace(id, member.info);
  return presence_summary(infos);
}

PresenceRoster::Joined PresenceRoster::join(const std::string& channel, const std::string& user_id,
                                            nlohmann::json user_info) {
  std::lock_guard lock(mutex_);
  Members& members = channels_[channel];
  // A user who is already a member keeps the info from its first connection; info passed by later
  // joins is dropped.
  auto [member, inserted] = members.try_emplace(user_id);
  if (inserted)
    member->second.info = std::move(user_info);
  ++member->second.connections;
  // The roster is built under the same lock, so it already includes this join.
  return {member->second.connections == 1, describe(members)};
}

bool PresenceRoster::leave(const std::string& channel, const std::string& user_id) {
  std::lock_guard lock(mutex_);
  auto found_channel = channels_.find(channel);
  if (found_channel == channels_.end())
    return false;
  Members& members = found_channel->second;
  auto member = members.find(user_id);
  if (member == members.end())
    return false;
  // Example: with two connections, the first leave drops the count to 1 and returns false, and the
  // second erases the member.
  if (--member->second.connections > 0)
    return false;
  members.erase(member);
  // An unknown channel and a now-empty one both answer later queries with the empty results.
  if (members.empty())
    channels_.erase(found_channel);
  return true;
}

nlohmann::json PresenceRoster::roster(const std::string& channel) const {
  std::lock_guard lock(mutex_);
  auto found = channels_.find(channel);
  // An unknown channel gives the empty summary, with count 0.
  return describe(found == channels_.end() ? Members{} : found->second);
}

size_t PresenceRoster::member_count(const std::string& channel) const {
  std::lock_guard lock(mutex_);
  auto found = channels_.find(channel);
  return found == channels_.end() ? 0 : found->second.size();
}

size_t PresenceRoster::connection_count(const std::string& channel,
                                        const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  auto found = channels_.find(channel);
  if (found == channels_.end())
    return 0;
  auto member = found->second.find(user_id);
  return member == found->second.end() ? 0 : member->second.connections;
}

// Copies under the lock, so the result is a snapshot. The channel order follows the unordered map.
std::vector<PresenceRoster::Membership> PresenceRoster::memberships() const {
  std::lock_guard lock(mutex_);
  std::vector<Membership> all;
  for (const auto& [channel, members] : channels_) {
    for (const auto& [user_id, member] : members)
      all.push_back({channel, user_id, member.info});
  }
  return all;
}

}  // namespace tovu::realtime
