/*
 * Keeps the sliding-window estimate in process memory. Each call hashes the key with SHA-256,
 * picks a shard from the digest's last byte, locks that shard's mutex and works on the key's
 * Counter, which holds the current and previous fixed-window counts. A key's windows start at its
 * first event, not at a shared boundary. Each shard keeps its counters in a list ordered by recent
 * use, plus a map from digest to list position, so a lookup, a move to the front and an eviction
 * each take constant time.
 */
#include "auth/local_rate_limiter.hpp"

#include <sodium.h>
#include <cstring>
#include <stdexcept>

namespace tovu::auth {

using std::chrono::steady_clock;

struct LocalRateLimiter::Counter {
  Digest key;
  steady_clock::time_point window_start;
  uint32_t current = 0;
  uint32_t previous = 0;

  // Moves the fixed window forward to the one holding `now`.
  void roll(steady_clock::time_point now, std::chrono::seconds window) {
    const auto passed = now - window_start;
    if (passed < window)
      return;
    const auto windows = passed / window;
    // Only the window right after the saved one carries its count forward. With a 60 s window and
    // 130 s passed, windows is 2, previous becomes 0 and window_start moves on 120 s.
    previous = windows == 1 ? current : 0;
    current = 0;
    window_start += windows * window;
  }

  double estimate(steady_clock::time_point now, std::chrono::seconds window) const {
    // This is the share of the previous window still inside the sliding window. At 30 s into a 60
    // s window, with current 3 and previous 10, covered is 0.5 and the estimate is 3 + 10 × 0.5 =
    // 8.
    const double covered = 1.0 - std::chrono::duration<double>(now - window_start) /
                                     std::chrono::duration<double>(window);
    return current + previous * (covered > 0 ? covered : 0);
  }
};

struct LocalRateLimiter::Shard {
  struct DigestHash {
    size_t operator()(const Digest& digest) const {
      // Reads the first sizeof(size_t) bytes of the digest as the hash value.
      size_t value;
      std::memcpy(&value, digest.data(), sizeof value);
      return value;
    }
  };

  std::mutex mutex;
  std::list<Counter> recent;  // most recently used first
  std::unordered_map<Digest, std::list<Counter>::iterator, DigestHash> index;

  // The key's counter, rolled to `now`; made (evicting the least recently used) when missing.
  Counter& counter(const Digest& key, steady_clock::time_point now, std::chrono::seconds window,
                   size_t capacity) {
    if (auto found = index.find(key); found != index.end()) {
      // splice moves the node without invalidating iterators, so the index entry still points at
      // it.
      recent.splice(recent.begin(), recent, found->second);
      found->second->roll(now, window);
      return *found->second;
    }
    // Eviction comes before insertion, so a shard never holds more than capacity keys.
    if (recent.size() >= capacity) {
      index.erase(recent.back().key);
      recent.pop_back();
    }
    recent.push_front(Counter{key, now});
    index.emplace(key, recent.begin());
    return recent.front();
  }

  Counter* find(const Digest& key) {
    auto found = index.find(key);
    return found == index.end() ? nullptr : &*found->second;
  }
};

namespace {

std::array<unsigned char, 32> digest_of(std::string_view key) {
  std::array<unsigned char, 32> digest;
  static_assert(sizeof digest == crypto_hash_sha256_BYTES);
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return digest;
}

}  // namespace

LocalRateLimiter::LocalRateLimiter() : LocalRateLimiter(Limits{}) {}

LocalRateLimiter::LocalRateLimiter(Limits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)) {
  if (limits_.shards == 0 || limits_.keys_per_shard == 0)
    throw std::invalid_argument("a rate limiter needs room for keys");
  if (sodium_init() < 0)
    throw std::runtime_error("libsodium failed to initialise");
  for (size_t i = 0; i < limits_.shards; ++i)
    shards_.push_back(std::make_unique<Shard>());
}

LocalRateLimiter::~LocalRateLimiter() = default;

LocalRateLimiter::Shard& LocalRateLimiter::shard_of(const Digest& digest) {
  // The hash map uses the first bytes; the shard comes from others.
  return *shards_[digest[31] % shards_.size()];
}

bool LocalRateLimiter::allow(std::string_view key, size_t limit, std::chrono::seconds window) {
  const Digest digest = digest_of(key);
  const auto now = clock_();
  Shard& shard = shard_of(digest);
  std::lock_guard lock(shard.mutex);
  Counter& counter = shard.counter(digest, now, window, limits_.keys_per_shard);
  // Refused attempts are not counted. With limit 5, an estimate of 4.6 lets one more attempt in
  // and 5.0 refuses it.
  if (counter.estimate(now, window) >= static_cast<double>(limit))
    return false;
  ++counter.current;
  return true;
}

void LocalRateLimiter::add(std::string_view key, std::chrono::seconds window) {
  const Digest digest = digest_of(key);
  const auto now = clock_();
  Shard& shard = shard_of(digest);
  std::lock_guard lock(shard.mutex);
  ++shard.counter(digest, now, window, limits_.keys_per_shard).current;
}

size_t LocalRateLimiter::count(std::string_view key, std::chrono::seconds window) {
  const Digest digest = digest_of(key);
  const auto now = clock_();
  Shard& shard = shard_of(digest);
  std::lock_guard lock(shard.mutex);
  // find neither creates the key nor moves it in the recency order, so reading a count never
  // evicts another key.
  Counter* counter = shard.find(digest);
  if (counter == nullptr)
    return 0;
  counter->roll(now, window);
  // The cast truncates, so an estimate of 7.9 reads as 7.
  return static_cast<size_t>(counter->estimate(now, window));
}

void LocalRateLimiter::reset(std::string_view key) {
  const Digest digest = digest_of(key);
  Shard& shard = shard_of(digest);
  std::lock_guard lock(shard.mutex);
  if (auto found = shard.index.find(digest); found != shard.index.end()) {
    shard.recent.erase(found->second);
    shard.index.erase(found);
  }
}

size_t LocalRateLimiter::size() const {
  size_t total = 0;
  for (const auto& shard : shards_) {
    // Shards are locked one after another, so the total may mix moments while other threads add
    // keys.
    std::lock_guard lock(shard->mutex);
    total += shard->recent.size();
  }
  return total;
}

}  // namespace tovu::auth
