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

#include "auth/rate_limiter.hpp"

namespace tovu::auth {

// The counts of one instance, in its memory.
//
// Memory stays bounded whatever the keys: a key is kept as its SHA-256 digest, and the table is
// split into shards, each holding at most `keys_per_shard` keys and dropping its least recently
// used one to make room. A call locks one shard and does constant work.
class LocalRateLimiter final : public RateLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Limits {
    size_t shards = 16;
    size_t keys_per_shard = 4096;
  };

  LocalRateLimiter();
  explicit LocalRateLimiter(Limits limits, Clock clock = std::chrono::steady_clock::now);
  ~LocalRateLimiter() override;
  LocalRateLimiter(const LocalRateLimiter&) = delete;
  LocalRateLimiter& operator=(const LocalRateLimiter&) = delete;

  bool allow(std::string_view key, size_t limit, std::chrono::seconds window) override;
  void add(std::string_view key, std::chrono::seconds window) override;
  size_t count(std::string_view key, std::chrono::seconds window) override;
  void reset(std::string_view key) override;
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
