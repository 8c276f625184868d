#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace tovu::redis {

// Says once that Redis went out of reach and once that it came back, however many connections
// notice. Safe from any thread.
class OutageLog {
 public:
  // `where`: the server, as Endpoint::describe() gives it.
  explicit OutageLog(std::string where) : where_(std::move(where)) {}

  void lost(std::string_view why);
  void regained();
  bool reachable() const;

 private:
  std::string where_;
  mutable std::mutex mutex_;
  bool down_ = false;
};

}  // namespace tovu::redis
