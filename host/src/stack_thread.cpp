/*
 * Runs a callable to completion on a pthread with a chosen stack size, blocking the caller and
 * carrying any exception back through an exception_ptr.
 */
#include "stack_thread.h"

#include <pthread.h>

#include <exception>
#include <string>

namespace tovu {
namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr error;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    (*job->work)();
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Job lives on the caller's stack, which works because the join below happens before this
  // function returns.
  Job job{&work, nullptr};
  pthread_t thread{};
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  if (rc == 0) {
    rc = pthread_create(&thread, &attr, &run_job, &job);
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    throw ThreadSpawnError("failed to create a thread with a " +
                           std::to_string(stack_bytes / (1024 * 1024)) + " MiB stack (error " +
                           std::to_string(rc) + ")");
  }
  pthread_join(thread, nullptr);
  if (job.error) {
    std::rethrow_exception(job.error);
  }
}

}  // namespace tovu
