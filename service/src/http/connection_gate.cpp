/*
 * Hands out counted slots against the gate's limit. A full gate keeps only the latest callback,
 * and a slot's destructor releases the count and runs that callback.
 */
#include "http/connection_gate.hpp"

#include <utility>

namespace tovu::http {

ConnectionSlot::~ConnectionSlot() {
  if (gate_)
    gate_->release();
}

std::optional<ConnectionSlot> ConnectionGate::take_or_wait(std::function<void()> on_free) {
  std::lock_guard lock(mutex_);
  if (open_ >= limit_) {
    waiting_ = std::move(on_free);
    return std::nullopt;
  }
  ++open_;
  return ConnectionSlot(shared_from_this());
}

void ConnectionGate::stop_waiting() {
  std::lock_guard lock(mutex_);
  waiting_ = nullptr;
}

size_t ConnectionGate::open_count() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void ConnectionGate::release() {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    --open_;
    // The callback runs after the lock is left, so it can take the freed slot without deadlocking.
    wake = std::exchange(waiting_, nullptr);
  }
  if (wake)
    wake();
}

}  // namespace tovu::http
