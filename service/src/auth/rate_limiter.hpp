#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovu::auth {

// Counts events per key in a sliding window; past the limit the caller answers 429.
//
// Memory stays bounded whatever the keys: a key is kept as its SHA-256 digest, and the table is
// split into shards, each holding at most `keys_per_shard` keys and dropping its least recently
// used one to make room. A call locks one shard and does constant work.
//
// The window is the usual sliding-window estimate: the count of the current fixed window plus the
// previous window's count weighted by how much of it the sliding window still covers.
class RateLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Limits {
    size_t shards = 16;
    size_t keys_per_shard = 4096;
  };

  RateLimiter();
  explicit RateLimiter(Limits limits, Clock clock = std::chrono::steady_clock::now);
  ~RateLimiter();
  RateLimiter(const RateLimiter&) = delete;
  RateLimiter& operator=(const RateLimiter&) = delete;

  // True when the attempt is allowed (and counted).
  bool allow(std::string_view key, size_t limit, std::chrono::seconds window);
  // Counts an event without a limit (failures that other decisions read).
  void add(std::string_view key, std::chrono::seconds window);
  // The events counted under the key within the window.
  size_t count(std::string_view key, std::chrono::seconds window);
  void reset(std::string_view key);
  // Keys held now, across shards.
  size_t size() const;

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Counter;
  struct Shard;

  Shard& shard_of(const Digest& digest);

  Limits limits_;
  Clock clock_;
  std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace tovu::auth
