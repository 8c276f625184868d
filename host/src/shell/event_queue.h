#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "shell/json.h"

namespace tovu::shell {

struct PageEvent {
  std::string name;
  Json payload;
};

// Holds events for a page until it says it is ready (its listeners are installed), so that an
// event sent during start-up or a reload, such as a cold-start deep link, is not lost.
class EventQueue {
 public:
  using Deliver = std::function<void(const PageEvent&)>;

  explicit EventQueue(std::size_t capacity = 512) : capacity_(capacity) {}

  // Delivers at once when the page is ready; otherwise queues, dropping the oldest past capacity.
  void emit(PageEvent event, const Deliver& deliver);
  // The page installed its listeners: everything queued is delivered in order.
  void page_ready(const Deliver& deliver);
  // A new document replaces the page: queue again until it is ready.
  void page_gone() { ready_ = false; }

  bool ready() const { return ready_; }
  std::size_t pending() const { return pending_.size(); }

 private:
  std::size_t capacity_;
  bool ready_ = false;
  std::deque<PageEvent> pending_;
};

}  // namespace tovu::shell
