/*
 * Runs submitted tasks on a fixed set of jthreads that take them in order from one bounded queue
 * under mutex_, with ready_ waking one idle thread per submission.
 */
#include "http/worker_pool.hpp"

#include <spdlog/spdlog.h>

namespace tovu::http {

WorkerPool::WorkerPool(unsigned threads, size_t queue_limit) : queue_limit_(queue_limit) {
  // With no thread, accepted tasks would never run.
  if (threads == 0)
    threads = 1;
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([this](std::stop_token stop) { work(stop); });
}

WorkerPool::~WorkerPool() {
  stop();
}

bool WorkerPool::try_submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || queue_.size() >= queue_limit_)
      return false;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void WorkerPool::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    // Emptying the queue before the stop request makes the workers' wait fail at once, so no
    // waiting task starts; a second stop, as from the destructor, finds nothing left.
    dropped.swap(queue_);
  }
  for (auto& thread : threads_)
    thread.request_stop();
  threads_.clear();  // joins
  dropped.clear();   // outside the lock: a task may own things that end other work
}

void WorkerPool::work(std::stop_token stop) {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // False only when stop was requested while the queue is empty.
      if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); }))
        return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& error) {
      spdlog::error("worker task failed: {}", error.what());
    }
  }
}

}  // namespace tovu::http
