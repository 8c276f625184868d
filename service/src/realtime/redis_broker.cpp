#include "realtime/redis_broker.hpp"

#include <spdlog/spdlog.h>

#include "auth/crypto.hpp"

namespace tovu::realtime {

namespace {

using Json = nlohmann::json;
using redis::Reply;

constexpr const char* kMemberAdded = "pusher_internal:member_added";
constexpr const char* kMemberRemoved = "pusher_internal:member_removed";
// Events waiting for the send thread; past this (Redis far too slow) the newest are dropped.
constexpr size_t kMostQueued = 100'000;

// Presence keys, all under the deployment's prefix P:
//   P members:CHANNEL             hash  user id -> user info (JSON)
//   P holders:CHANNEL\nUSER       set   instances holding a connection of that user there
//   P instance-members:ID         set   CHANNEL\nUSER entries instance ID holds
//   P instances                   set   instances that hold members
//   P instance:ID                 string, expiring: instance ID is alive (its token)
// Channel names hold no line breaks, so the first one splits an entry.
constexpr const char* kMemberFunctions = R"lua(
local P = ARGV[1]
local function split(entry)
  local cut = string.find(entry, '\n', 1, true)
  return string.sub(entry, 1, cut - 1), string.sub(entry, cut + 1)
end
local function join(id, channel, user, info)
  local entry = channel .. '\n' .. user
  redis.call('SADD', P .. 'instances', id)
  redis.call('SADD', P .. 'instance-members:' .. id, entry)
  local holders = P .. 'holders:' .. entry
  local first = redis.call('SADD', holders, id) == 1 and redis.call('SCARD', holders) == 1
  if first then
    redis.call('HSET', P .. 'members:' .. channel, user, info)
  else
    redis.call('HSETNX', P .. 'members:' .. channel, user, info)
  end
  return first
end
local function leave(id, channel, user)
  local entry = channel .. '\n' .. user
  redis.call('SREM', P .. 'instance-members:' .. id, entry)
  local holders = P .. 'holders:' .. entry
  if redis.call('SREM', holders, id) == 1 and redis.call('SCARD', holders) == 0 then
    return redis.call('HDEL', P .. 'members:' .. channel, user) == 1
  end
  return false
end
)lua";

std::string with_members(const char* body) {
  return std::string(kMemberFunctions) + body;
}

// ARGV: P, id, channel, user, info -> {1 when the user is a new member, the channel's members}
const redis::Script& join_script() {
  static const redis::Script script(with_members(R"lua(
local first = join(ARGV[2], ARGV[3], ARGV[4], ARGV[5])
return {first and 1 or 0, redis.call('HGETALL', P .. 'members:' .. ARGV[3])}
)lua"));
  return script;
}

// ARGV: P, id, channel, user -> 1 when the user's last connection anywhere left
const redis::Script& leave_script() {
  static const redis::Script script(with_members(R"lua(
return leave(ARGV[2], ARGV[3], ARGV[4]) and 1 or 0
)lua"));
  return script;
}

// ARGV: P, id, then CHANNEL, USER, INFO for each member the instance holds now. Makes Redis
// hold exactly those for the instance -> {added: CHANNEL, USER..., removed: CHANNEL, USER...},
// the members that appeared or went for everyone.
const redis::Script& restore_script() {
  static const redis::Script script(with_members(R"lua(
local id = ARGV[2]
local wanted, added, removed = {}, {}, {}
for i = 3, #ARGV, 3 do
  wanted[ARGV[i] .. '\n' .. ARGV[i + 1]] = true
  if join(id, ARGV[i], ARGV[i + 1], ARGV[i + 2]) then
    table.insert(added, ARGV[i])
    table.insert(added, ARGV[i + 1])
  end
end
for _, entry in ipairs(redis.call('SMEMBERS', P .. 'instance-members:' .. id)) do
  if not wanted[entry] then
    local channel, user = split(entry)
    if leave(id, channel, user) then
      table.insert(removed, channel)
      table.insert(removed, user)
    end
  end
end
return {added, removed}
)lua"));
  return script;
}

// ARGV: P, id, token: takes instance `id`'s members away (a clean stop), or with an empty id
// those of every instance whose key has lapsed -> CHANNEL, USER... of the members gone.
const redis::Script& sweep_script() {
  static const redis::Script script(with_members(R"lua(
local removed = {}
local function clear(id)
  for _, entry in ipairs(redis.call('SMEMBERS', P .. 'instance-members:' .. id)) do
    local channel, user = split(entry)
    if leave(id, channel, user) then
      table.insert(removed, channel)
      table.insert(removed, user)
    end
  end
  redis.call('DEL', P .. 'instance-members:' .. id)
  redis.call('SREM', P .. 'instances', id)
end
if ARGV[2] ~= '' then
  clear(ARGV[2])
  if redis.call('GET', P .. 'instance:' .. ARGV[2]) == ARGV[3] then
    redis.call('DEL', P .. 'instance:' .. ARGV[2])
  end
else
  for _, id in ipairs(redis.call('SMEMBERS', P .. 'instances')) do
    if redis.call('EXISTS', P .. 'instance:' .. id) == 0 then
      clear(id)
    end
  end
end
return removed
)lua"));
  return script;
}

// ARGV: P, id, token, milliseconds -> 1 when the instance id is this process's (renewed), 0
// when another live process holds it.
const redis::Script& heartbeat_script() {
  static const redis::Script script(R"lua(
local key = ARGV[1] .. 'instance:' .. ARGV[2]
local owner = redis.call('GET', key)
if owner and owner ~= ARGV[3] then
  return 0
end
redis.call('SET', key, ARGV[3], 'PX', ARGV[4])
return 1
)lua");
  return script;
}

// The member events' data: a JSON string holding the member.
std::string member_data(const std::string& user_id, const Json* user_info) {
  Json member = {{"user_id", user_id}};
  if (user_info != nullptr)
    member["user_info"] = *user_info;
  return Json(member.dump()).dump();
}

Envelope member_event(const std::string& channel, const char* event, const std::string& user_id,
                      const Json* user_info = nullptr) {
  return {{channel}, event, member_data(user_id, user_info), {}, {}};
}

// A Redis hash's HGETALL reply as members; an info that does not parse is null.
std::map<std::string, Json> members_of(const Reply& pairs) {
  std::map<std::string, Json> members;
  for (size_t i = 0; i + 1 < pairs.elements.size(); i += 2) {
    Json info = Json::parse(pairs.elements[i + 1].text, nullptr, false);
    members.emplace(pairs.elements[i].text, info.is_discarded() ? Json() : std::move(info));
  }
  return members;
}

// CHANNEL, USER pairs of a script's reply.
std::vector<std::pair<std::string, std::string>> pairs_of(const Reply& reply) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i + 1 < reply.elements.size(); i += 2)
    pairs.emplace_back(reply.elements[i].text, reply.elements[i + 1].text);
  return pairs;
}

std::string encode(uint32_t origin, const Envelope& envelope) {
  Json message = {{"o", origin},
                  {"c", envelope.channels},
                  {"e", envelope.event},
                  {"d", envelope.data_json},
                  {"x", envelope.except_socket_id},
                  {"u", envelope.user_id}};
  if (!envelope.data_by_user.empty())
    message["p"] = envelope.data_by_user;
  if (envelope.ends_subscriptions) {
    message["k"] = true;
    message["n"] = envelope.ending_users;
  }
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

RedisBroker::RedisBroker(redis::Endpoint endpoint, redis::OutageLog& outage,
                         redis::Client& commands, RedisBrokerOptions options)
    : endpoint_(std::move(endpoint)),
      outage_(outage),
      commands_(commands),
      sender_(endpoint_, outage),
      options_(std::move(options)),
      events_channel_(options_.prefix + "events"),
      token_(auth::random_token(16)) {
  claim_instance_id();
}

RedisBroker::~RedisBroker() {
  close();
}

void RedisBroker::claim_instance_id() {
  // Socket ids start with the instance id: it is taken in Redis so that no two live instances
  // share one. Unreachable at start, the instance goes on with a random id and claims it once
  // Redis answers (restore()).
  for (int attempt = 0; attempt < 16; ++attempt) {
    instance_id_ = random_instance_id();
    auto claimed = commands_.eval(heartbeat_script(), {},
                                  {options_.prefix, std::to_string(instance_id_), token_,
                                   std::to_string(options_.member_expiry.count())});
    if (!claimed || claimed->is_error() || claimed->integer == 1)
      return;
  }
  throw std::runtime_error("no free realtime instance id in Redis");
}

bool RedisBroker::renew_heartbeat(redis::Client& client) {
  auto renewed = client.eval(heartbeat_script(), {},
                             {options_.prefix, std::to_string(instance_id_), token_,
                              std::to_string(options_.member_expiry.count())});
  if (renewed && renewed->integer == 0) {
    spdlog::error(
        "another live instance holds realtime instance id {}: socket ids may be confused until "
        "it stops",
        instance_id_);
  }
  return renewed && !renewed->is_error();
}

void RedisBroker::set_delivery(Delivery delivery) {
  delivery_ = std::move(delivery);
  sender_thread_ = std::jthread([this](std::stop_token stop) { send_loop(stop); });
  subscriber_ = std::make_unique<redis::Subscriber>(
      endpoint_, outage_, events_channel_,
      [this](const std::string& payload) { on_message(payload); },
      [this] {
        restore_pending_ = true;
        restore();
      });
}

void RedisBroker::publish(const Envelope& envelope) {
  deliver_here(envelope);
  send_to_others(envelope);
}

void RedisBroker::send_to_others(const Envelope& envelope) {
  std::string message = encode(instance_id_, envelope);
  {
    std::lock_guard lock(queue_mutex_);
    if (queue_.size() >= kMostQueued) {
      if (!std::exchange(dropping_, true))
        spdlog::warn("Redis is not keeping up: realtime events for other instances are dropped");
      return;
    }
    queue_.push_back(std::move(message));
  }
  queue_ready_.notify_one();
}

void RedisBroker::deliver_here(const Envelope& envelope) {
  if (envelope.channels.size() == 1 &&
      (envelope.event == kMemberAdded || envelope.event == kMemberRemoved)) {
    const Json data = Json::parse(envelope.data_json, nullptr, false);
    const Json member =
        data.is_string() ? Json::parse(data.get<std::string>(), nullptr, false) : Json();
    if (member.is_object() && member.contains("user_id") && member["user_id"].is_string()) {
      std::lock_guard lock(seen_mutex_);
      auto channel = seen_.find(envelope.channels.front());
      if (channel != seen_.end()) {
        const auto user_id = member["user_id"].get<std::string>();
        if (envelope.event == kMemberAdded)
          channel->second.insert(user_id);
        else
          channel->second.erase(user_id);
      }
    }
  }
  if (delivery_)
    delivery_(envelope);
}

void RedisBroker::on_message(const std::string& payload) {
  const Json message = Json::parse(payload, nullptr, false);
  if (!message.is_object() || !message.contains("o") || !message["o"].is_number_unsigned())
    return;
  if (message["o"].get<uint32_t>() == instance_id_)
    return;  // delivered here when it was published
  Envelope envelope;
  envelope.channels = message.value("c", std::vector<std::string>{});
  envelope.event = message.value("e", "");
  envelope.data_json = message.value("d", "");
  envelope.except_socket_id = message.value("x", "");
  envelope.user_id = message.value("u", "");
  if (auto personal = message.find("p"); personal != message.end()) {
    for (const auto& [user_id, data] : personal->items()) {
      if (data.is_string())
        envelope.data_by_user[user_id] = data.get<std::string>();
    }
    if (envelope.data_by_user.empty())
      return;  // meant for chosen users only: never for everyone
  }
  envelope.ends_subscriptions = message.value("k", false);
  envelope.ending_users = message.value("n", std::vector<std::string>{});
  deliver_here(envelope);
}

void RedisBroker::send_loop(std::stop_token stop) {
  auto next_heartbeat = std::chrono::steady_clock::now();
  std::deque<std::string> batch;
  while (true) {
    {
      std::unique_lock lock(queue_mutex_);
      queue_ready_.wait_until(lock, stop, next_heartbeat, [this] { return !queue_.empty(); });
      batch.swap(queue_);
      if (batch.empty())
        dropping_ = false;
    }
    if (!batch.empty()) {
      std::vector<redis::Command> commands;
      commands.reserve(batch.size());
      for (auto& message : batch)
        commands.push_back({"PUBLISH", events_channel_, std::move(message)});
      batch.clear();
      // Out of reach, the events are dropped: pub/sub keeps nothing for later either, and the
      // instance's own connections already have them.
      sender_.run_all(commands);
    }
    if (stop.stop_requested())
      return;  // what was queued before the stop went out above
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_heartbeat) {
      if (renew_heartbeat(sender_))
        sweep_dead_instances();
      if (restore_pending_)
        restore();
      next_heartbeat = now + options_.heartbeat;
    }
  }
}

void RedisBroker::sweep_dead_instances() {
  auto removed = sender_.eval(sweep_script(), {}, {options_.prefix, "", token_});
  if (!removed || removed->type != Reply::Type::array)
    return;
  // The script took them away once, for every instance: each is announced once, everywhere.
  for (const auto& [channel, user_id] : pairs_of(*removed))
    publish(member_event(channel, kMemberRemoved, user_id));
}

std::optional<RedisBroker::Members> RedisBroker::shared_members(const std::string& channel) {
  auto members = commands_.run({"HGETALL", options_.prefix + "members:" + channel});
  if (!members || members->type != Reply::Type::array)
    return std::nullopt;
  return members_of(*members);
}

void RedisBroker::remember_members(const std::string& channel, const Members& members) {
  std::lock_guard lock(seen_mutex_);
  auto& seen = seen_[channel];
  seen.clear();
  for (const auto& [user_id, info] : members)
    seen.insert(user_id);
}

Broker::Joined RedisBroker::join_presence(const std::string& channel, const std::string& user_id,
                                          Json user_info) {
  std::lock_guard lock(presence_mutex_);
  const std::string info_text = user_info.dump(-1, ' ', false, Json::error_handler_t::replace);
  auto here = local_.join(channel, user_id, std::move(user_info));
  if (!here.first) {
    // The user is on the channel through this instance already.
    auto members = shared_members(channel);
    return {false, members ? presence_summary(*members) : std::move(here.roster)};
  }
  auto joined =
      commands_.eval(join_script(), {},
                     {options_.prefix, std::to_string(instance_id_), channel, user_id, info_text});
  if (!joined || joined->type != Reply::Type::array || joined->elements.size() != 2) {
    // Alone for now: this instance's members, which restore() compares with everyone's later.
    Members members;
    for (const auto& [id, info] : here.roster["hash"].items())
      members.emplace(id, info);
    remember_members(channel, members);
    return here;
  }
  const Members members = members_of(joined->elements[1]);
  remember_members(channel, members);
  return {joined->elements[0].integer == 1, presence_summary(members)};
}

bool RedisBroker::leave_presence(const std::string& channel, const std::string& user_id) {
  std::lock_guard lock(presence_mutex_);
  if (!local_.leave(channel, user_id))
    return false;  // another connection here still holds the user
  if (local_.member_count(channel) == 0) {
    std::lock_guard seen_lock(seen_mutex_);
    seen_.erase(channel);
  }
  auto left = commands_.eval(leave_script(), {},
                             {options_.prefix, std::to_string(instance_id_), channel, user_id});
  // Out of reach, the user is gone as far as this instance can tell; Redis forgets the user
  // when this instance's members are written again (restore()).
  return !left || left->is_error() || left->integer == 1;
}

Json RedisBroker::presence_roster(const std::string& channel) {
  auto members = shared_members(channel);
  return members ? presence_summary(*members) : local_.roster(channel);
}

bool RedisBroker::restore() {
  std::lock_guard lock(presence_mutex_);
  if (!renew_heartbeat(commands_))
    return false;
  std::vector<std::string> args = {options_.prefix, std::to_string(instance_id_)};
  for (auto& membership : local_.memberships()) {
    args.push_back(std::move(membership.channel));
    args.push_back(std::move(membership.user_id));
    args.push_back(membership.user_info.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  auto changes = commands_.eval(restore_script(), {}, args);
  if (!changes || changes->type != Reply::Type::array || changes->elements.size() != 2)
    return false;
  restore_pending_ = false;
  // The other instances may have swept this one's members while it was away, or kept ones
  // that left meanwhile.
  for (const auto& [channel, user_id] : pairs_of(changes->elements[0])) {
    const Json info = local_.roster(channel)["hash"].value(user_id, Json());
    send_to_others(member_event(channel, kMemberAdded, user_id, &info));
  }
  for (const auto& [channel, user_id] : pairs_of(changes->elements[1]))
    send_to_others(member_event(channel, kMemberRemoved, user_id));

  // This instance's connections missed the others' comings and goings meanwhile.
  std::vector<std::string> channels;
  {
    std::lock_guard seen_lock(seen_mutex_);
    for (const auto& [channel, users] : seen_)
      channels.push_back(channel);
  }
  for (const auto& channel : channels) {
    auto members = shared_members(channel);
    if (!members)
      return true;  // the next change tells them
    std::vector<Envelope> news;
    {
      std::lock_guard seen_lock(seen_mutex_);
      auto& seen = seen_[channel];
      for (const auto& [user_id, info] : *members) {
        if (!seen.contains(user_id))
          news.push_back(member_event(channel, kMemberAdded, user_id, &info));
      }
      for (const auto& user_id : seen) {
        if (!members->contains(user_id))
          news.push_back(member_event(channel, kMemberRemoved, user_id));
      }
    }
    remember_members(channel, *members);
    for (const auto& envelope : news) {
      if (delivery_)
        delivery_(envelope);
    }
  }
  return true;
}

void RedisBroker::close() {
  if (std::exchange(closed_, true))
    return;
  subscriber_.reset();
  if (sender_thread_.joinable()) {
    sender_thread_.request_stop();
    sender_thread_.join();
  }
  // Leaving cleanly: this instance's members go at once rather than when its key lapses.
  auto removed =
      commands_.eval(sweep_script(), {}, {options_.prefix, std::to_string(instance_id_), token_});
  if (!removed || removed->type != Reply::Type::array)
    return;
  std::vector<redis::Command> goodbyes;
  for (const auto& [channel, user_id] : pairs_of(*removed)) {
    goodbyes.push_back({"PUBLISH", events_channel_,
                        encode(instance_id_, member_event(channel, kMemberRemoved, user_id))});
  }
  if (!goodbyes.empty())
    commands_.run_all(goodbyes);
}

}  // namespace tovu::realtime
