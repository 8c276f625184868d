#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::jobs {

// One claimed job as its handler sees it.
struct Job {
  int64_t id = 0;
  std::string kind;
  nlohmann::json payload;
  int attempts = 0;  // earlier runs that failed
};

// The work of one kind of job. It runs on a runner thread (never an I/O thread) with that
// thread's database connection and opens its own transactions; throwing schedules a retry with
// backoff. A job may run again after a crash between its work and its removal, so a handler's
// work must be safe to repeat.
using JobHandler = std::function<void(const Job& job, db::Connection& db)>;

struct KindOptions {
  unsigned concurrency = 1;  // jobs of this kind running at once in this process
  int max_attempts = 20;     // after that many failed runs the job is kept as failed
};

struct RunnerOptions {
  unsigned threads = 2;
  // A running job whose lease was not renewed for this long (its process died) is run again.
  std::chrono::seconds lease{30};
  // Due jobs are looked for at least this often even without a wake-up (jobs queued by another
  // instance, retries coming due).
  std::chrono::seconds poll{5};
  std::chrono::milliseconds first_retry{1000};  // doubles with each failure
  std::chrono::seconds longest_retry{600};
};

// The durable job runner: jobs live in the `jobs` table, are claimed atomically (a lease names
// the claiming runner), survive restarts, and are retried with exponential backoff. Handlers are
// registered per kind before start().
class JobRunner {
 public:
  explicit JobRunner(db::Database& database, RunnerOptions options = {});
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  void register_handler(std::string kind, JobHandler handler, KindOptions options = {});

  // Queues a job in the caller's write transaction: it exists only if that transaction commits,
  // and the runner wakes at the commit. `run_at` delays it; default now.
  int64_t enqueue(db::Connection& db, std::string_view kind, const nlohmann::json& payload,
                  std::optional<std::chrono::system_clock::time_point> run_at = std::nullopt);

  void start();
  // Waits for running handlers; their jobs stay claimed until the lease runs out.
  void stop();

 private:
  struct Kind {
    JobHandler handler;
    KindOptions options;
    unsigned running = 0;
  };

  void work(std::stop_token stop);
  void keep_leases(std::stop_token stop);
  std::optional<Job> claim(db::Connection& db);
  void run(const Job& job, db::Connection& db);
  void finished(const Job& job);
  std::vector<std::string> kinds_with_room();
  std::chrono::steady_clock::time_point next_due(db::Connection& db,
                                                 const std::vector<std::string>& kinds);
  void wake();

  db::Database& database_;
  RunnerOptions options_;
  std::string runner_id_;  // names this process's leases

  std::mutex mutex_;
  std::condition_variable_any changed_;
  uint64_t wakes_ = 0;
  std::map<std::string, Kind, std::less<>> kinds_;
  std::set<int64_t> running_ids_;  // claimed by this process, their leases kept fresh
  std::vector<std::jthread> threads_;
};

}  // namespace tovu::jobs
