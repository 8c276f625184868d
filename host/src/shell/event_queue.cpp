/*
 * Buffers page events until page_ready flushes them in order; after that, emit delivers at once
 * until page_gone restores queueing.
 */
#include "shell/event_queue.h"

namespace tovu::shell {

void EventQueue::emit(PageEvent event, const Deliver& deliver) {
  if (ready_) {
    deliver(event);
    return;
  }
  // With zero capacity, nothing is kept before readiness.
  if (capacity_ == 0) {
    return;
  }
  if (pending_.size() == capacity_) {
    pending_.pop_front();
  }
  pending_.push_back(std::move(event));
}

void EventQueue::page_ready(const Deliver& deliver) {
  ready_ = true;
  while (!pending_.empty()) {
    const PageEvent event = std::move(pending_.front());
    pending_.pop_front();
    deliver(event);
  }
}

}  // namespace tovu::shell
