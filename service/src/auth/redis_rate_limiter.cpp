/*
 * Keeps the sliding-window estimate in Redis through one Lua script, which takes a mode for allow,
 * add or count. Whenever a call gets no integer answer, it falls back to this instance's
 * LocalRateLimiter. The script reads the time from the Redis server and rolls the key's hash to
 * the current epoch-aligned window. Only allow and add write; count only reads.
 */
#include "auth/redis_rate_limiter.hpp"

#include "auth/crypto.hpp"

namespace tovu::auth {

namespace {

// ARGV: mode ("allow", "add" or "count"), window in milliseconds, limit. The same estimate as
// LocalRateLimiter, on fixed windows counted from the epoch.
const redis::Script& window_script() {
  static const redis::Script script(R"lua(
local window = tonumber(ARGV[2])
local time = redis.call('TIME')
local now = tonumber(time[1]) * 1000 + math.floor(tonumber(time[2]) / 1000)
local index = math.floor(now / window)
local saved = redis.call('HMGET', KEYS[1], 'window', 'current', 'previous')
local current, previous = tonumber(saved[2]) or 0, tonumber(saved[3]) or 0
local saved_index = tonumber(saved[1]) or index
if index > saved_index then
  if index == saved_index + 1 then previous = current else previous = 0 end
  current = 0
end
local estimate = current + previous * (1 - (now - index * window) / window)
if ARGV[1] == 'count' then
  return math.floor(estimate)
end
if ARGV[1] == 'allow' and estimate >= tonumber(ARGV[3]) then
  return 0
end
redis.call('HSET', KEYS[1], 'window', index, 'current', current + 1, 'previous', previous)
redis.call('PEXPIRE', KEYS[1], 2 * window)
return 1
)lua");
  return script;
}

}  // namespace

RedisRateLimiter::RedisRateLimiter(redis::Client& client, std::string prefix)
    : client_(client), prefix_(std::move(prefix)) {}

std::string RedisRateLimiter::redis_key(std::string_view key) const {
  return prefix_ + "rate:" + sha256_hex(key);
}

std::optional<long long> RedisRateLimiter::run(std::string_view mode, std::string_view key,
                                               std::chrono::seconds window, size_t limit) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(window);
  auto reply = client_.eval(
      window_script(), {redis_key(key)},
      {std::string(mode), std::to_string(milliseconds.count()), std::to_string(limit)});
  if (!reply || reply->type != redis::Reply::Type::integer)
    return std::nullopt;
  return reply->integer;
}

bool RedisRateLimiter::allow(std::string_view key, size_t limit, std::chrono::seconds window) {
  if (auto allowed = run("allow", key, window, limit))
    return *allowed == 1;
  return fallback_.allow(key, limit, window);
}

void RedisRateLimiter::add(std::string_view key, std::chrono::seconds window) {
  if (!run("add", key, window))
    fallback_.add(key, window);
}

size_t RedisRateLimiter::count(std::string_view key, std::chrono::seconds window) {
  if (auto counted = run("count", key, window))
    return static_cast<size_t>(std::max(0LL, *counted));
  return fallback_.count(key, window);
}

void RedisRateLimiter::reset(std::string_view key) {
  fallback_.reset(key);
  // Both copies are cleared, so counts made locally during an outage are dropped as well.
  client_.run({"DEL", redis_key(key)});
}

}  // namespace tovu::auth
