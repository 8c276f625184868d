/*
 * Decides whether a user may subscribe to a realtime channel. may_join tries each rule's
 * dot-separated pattern in order against the channel name. The first match captures the "#"
 * segments as record ids, and that rule's check against ChannelAccess decides. A name that no
 * pattern matches is refused.
 */
#include "auth/channel_rules.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace tovu::auth {

namespace {

// The ids a channel name carries, in the order its pattern names them.
using Ids = std::vector<int64_t>;

struct ChannelRule {
  // Dot-separated segments; "#" stands for a decimal record id.
  std::string_view pattern;
  // Called only after match succeeded, so ids holds one value per "#" in the pattern, and the
  // indexes used stay in range.
  bool (*allows)(const Ids& ids, const ChannelAccess& access);
};

// The patterns differ in segment count or literals, so at most one matches a name:
// private-enterprise.5.user.7 matches only the fourth, giving ids {5, 7}.
constexpr std::array kRules = {
    ChannelRule{
        "private-user.#",
        [](const Ids& ids, const ChannelAccess& access) { return ids[0] == access.user_id(); }},
    ChannelRule{"private-enterprise.#",
                [](const Ids& ids, const ChannelAccess& access) {
                  return access.is_company_member(ids[0]);
                }},
    ChannelRule{"presence-enterprise.#",
                [](const Ids& ids, const ChannelAccess& access) {
                  return access.is_company_member(ids[0]);
                }},
    ChannelRule{"private-enterprise.#.user.#",
                [](const Ids& ids, const ChannelAccess& access) {
                  return ids[1] == access.user_id() && access.is_company_member(ids[0]);
                }},
    ChannelRule{"private-enterprise.#.environment.#",
                [](const Ids& ids, const ChannelAccess& access) {
                  return access.has_environment_role(ids[0], ids[1]);
                }},
};

// A positive decimal id without sign or leading zeros.
std::optional<int64_t> record_id(std::string_view text) {
  // At most 18 digits keeps every accepted id within int64_t. Refusing a leading 0 rejects both
  // "0" and "007", so each id has one spelling.
  if (text.empty() || text.size() > 18 || text.front() == '0')
    return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must consume the whole text, so "12a" or "-3" is refused.
  if (error != std::errc() || end != text.data() + text.size() || value <= 0)
    return std::nullopt;
  return value;
}

// Walks pattern and channel one segment at a time. It returns the captured ids when both end
// together, and nothing when a literal differs, an id is malformed, or one side has more segments.
std::optional<Ids> match(std::string_view pattern, std::string_view channel) {
  Ids ids;
  while (true) {
    const size_t pattern_dot = pattern.find('.');
    const size_t channel_dot = channel.find('.');
    const std::string_view expected = pattern.substr(0, pattern_dot);
    const std::string_view actual = channel.substr(0, channel_dot);
    if (expected == "#") {
      auto id = record_id(actual);
      if (!id)
        return std::nullopt;
      ids.push_back(*id);
    } else if (expected != actual) {
      return std::nullopt;
    }
    // Checked after the segment comparison, so private-user.5.x fails: the pattern ends while the
    // channel goes on.
    if ((pattern_dot == std::string_view::npos) != (channel_dot == std::string_view::npos))
      return std::nullopt;
    if (pattern_dot == std::string_view::npos)
      return ids;
    pattern.remove_prefix(pattern_dot + 1);
    channel.remove_prefix(channel_dot + 1);
  }
}

}  // namespace

bool may_join(std::string_view channel, const ChannelAccess& access) {
  for (const auto& rule : kRules) {
    if (auto ids = match(rule.pattern, channel))
      return rule.allows(*ids, access);
  }
  return false;
}

}  // namespace tovu::auth
