#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tovu::http {

class ConnectionGate;

// The place of one open connection; frees it when destroyed. It moves with the socket when an
// upgrade hands the connection over, so upgraded connections count too.
class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  ConnectionSlot(ConnectionSlot&& other) noexcept = default;
  ConnectionSlot& operator=(ConnectionSlot&&) = delete;
  ~ConnectionSlot();

 private:
  friend class ConnectionGate;
  explicit ConnectionSlot(std::shared_ptr<ConnectionGate> gate) : gate_(std::move(gate)) {}
  std::shared_ptr<ConnectionGate> gate_;
};

// Counts the connections the service holds open against a ceiling kept below the process's
// descriptor limit: at the ceiling the server stops accepting (new clients wait in the listen
// queue) until a connection closes, instead of failing accept over and over.
class ConnectionGate : public std::enable_shared_from_this<ConnectionGate> {
  struct OnlyCreate {
    explicit OnlyCreate() = default;
  };

 public:
  static std::shared_ptr<ConnectionGate> create(size_t limit) {
    return std::make_shared<ConnectionGate>(OnlyCreate(), limit);
  }
  ConnectionGate(OnlyCreate, size_t limit) : limit_(limit) {}

  // A slot when one is free. Otherwise nothing, and `on_free` runs once, on the thread that
  // frees the next slot.
  std::optional<ConnectionSlot> take_or_wait(std::function<void()> on_free);
  // Drops a waiting `on_free` (the server is stopping).
  void stop_waiting();
  size_t open_count() const;
  size_t limit() const { return limit_; }

 private:
  friend class ConnectionSlot;
  void release();

  const size_t limit_;
  mutable std::mutex mutex_;
  size_t open_ = 0;                // guarded by mutex_
  std::function<void()> waiting_;  // guarded by mutex_
};

}  // namespace tovu::http
