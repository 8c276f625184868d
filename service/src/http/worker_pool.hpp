#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tovu::http {

// Threads for CPU-heavy request handlers (password hashing), apart from the I/O threads so that
// those keep answering every other request. The queue is bounded: a full pool refuses new work
// and the caller answers "busy" instead of letting requests pile up.
class WorkerPool {
 public:
  WorkerPool(unsigned threads, size_t queue_limit);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when `queue_limit` tasks are already waiting (or the pool stopped).
  bool try_submit(std::function<void()> task);
  // Drops the tasks still waiting and waits for the running ones.
  void stop();

 private:
  void work(std::stop_token stop);

  size_t queue_limit_;
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> queue_;
  bool stopped_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace tovu::http
