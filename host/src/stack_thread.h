#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace tovu {

struct ThreadSpawnError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it. An exception thrown
// by `work` is rethrown in the caller; ThreadSpawnError when the thread cannot be created.
void run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace tovu
