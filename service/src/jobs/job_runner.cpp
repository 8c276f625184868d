/*
 * Runs background jobs kept in the jobs table, shared by every runner on the same database.
 * Handlers are registered per kind before start; enqueue inserts a queued row on the caller's
 * connection; worker threads claim due jobs by setting a lease, run the handler, then delete the
 * row or reschedule it with growing delays until max_attempts marks it failed. A separate thread
 * renews the leases of running jobs. Per-kind running counts, running_ids_ and wakes_ share
 * mutex_, and changed_ wakes the waiting threads.
 */
#include "jobs/job_runner.hpp"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <random>
#include <stdexcept>

#include "auth/crypto.hpp"
#include "db/clock.hpp"

namespace tovu::jobs {

using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

// "?, ?, ?" for a list of bound values.
std::string placeholders(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += i == 0 ? "?" : ", ?";
  return text;
}

std::chrono::milliseconds jittered(std::chrono::milliseconds delay) {
  // Up to a quarter more, so that jobs failing together do not retry together.
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Example: 8000 ms gives 8000 to 10000 ms; under 4 ms nothing is added. thread_local gives each
  // thread its own generator, with no lock.
  std::uniform_int_distribution<int64_t> extra(0, delay.count() / 4);
  return delay + std::chrono::milliseconds(extra(random));
}

steady_clock::time_point to_steady(system_clock::time_point when) {
  // Shifts a wall-clock time onto the steady clock by its distance from now; a past time gives a
  // past point, so a wait on it ends at once.
  return steady_clock::now() +
         std::chrono::duration_cast<steady_clock::duration>(when - system_clock::now());
}

}  // namespace

JobRunner::JobRunner(db::Database& database, RunnerOptions options)
    : database_(database), options_(options), runner_id_(auth::random_token(12)) {
  if (options_.threads == 0)
    options_.threads = 1;
}

JobRunner::~JobRunner() {
  stop();
}

void JobRunner::register_handler(std::string kind, JobHandler handler, KindOptions options) {
  std::lock_guard lock(mutex_);
  // run reads kinds_ without the lock, which holds only because the map stops changing once
  // threads exist.
  if (!threads_.empty())
    throw std::logic_error("job handlers are registered before the runner starts");
  if (options.concurrency == 0)
    options.concurrency = 1;
  if (!kinds_.emplace(std::move(kind), Kind{std::move(handler), options}).second)
    throw std::logic_error("two handlers for one job kind");
}

int64_t JobRunner::enqueue(db::Connection& db, std::string_view kind, const nlohmann::json& payload,
                           std::optional<system_clock::time_point> run_at) {
  const std::string now = db::now_timestamp();
  // The row is written on the caller's connection, so it belongs to whatever transaction the
  // caller has open; without run_at it is due at once.
  const int64_t id = db.insert(
      "INSERT INTO jobs (kind, payload, state, run_at, attempts, created_at) "
      "VALUES (?, ?, 'queued', ?, 0, ?)",
      {std::string(kind), payload.dump(), run_at ? db::to_timestamp(*run_at) : now, now});
  // Waking after commit keeps workers from looking before the row is visible to their own
  // connections.
  db.after_commit([this] { wake(); });
  return id;
}

void JobRunner::start() {
  std::lock_guard lock(mutex_);
  if (!threads_.empty())
    return;
  // A second start returns above; each start adds options_.threads workers and one lease keeper.
  for (unsigned i = 0; i < options_.threads; ++i)
    threads_.emplace_back([this](std::stop_token stop) { work(stop); });
  threads_.emplace_back([this](std::stop_token stop) { keep_leases(stop); });
}

void JobRunner::stop() {
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(mutex_);
    // Joining happens outside the lock because the threads take mutex_ in their loops; joining
    // with it held could deadlock.
    threads.swap(threads_);
  }
  for (auto& thread : threads)
    thread.request_stop();
  threads.clear();  // joins
}

void JobRunner::wake() {
  {
    std::lock_guard lock(mutex_);
    // A counter, not a flag: work records it before looking, so a wake arriving while it is still
    // querying makes its next wait return at once.
    ++wakes_;
  }
  changed_.notify_all();
}

std::vector<std::string> JobRunner::kinds_with_room() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> kinds;
  for (const auto& [name, kind] : kinds_) {
    if (kind.running < kind.options.concurrency)
      kinds.push_back(name);
  }
  return kinds;
}

void JobRunner::work(std::stop_token stop) {
  db::Connection& db = database_.connection();
  while (!stop.stop_requested()) {
    uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      seen = wakes_;
    }
    // With nothing due sooner, a worker looks again after options_.poll.
    auto due = steady_clock::now() + options_.poll;
    try {
      if (auto job = claim(db)) {
        run(*job, db);
        // After a job the worker looks again at once, draining a backlog without waiting.
        continue;
      }
      const auto kinds = kinds_with_room();
      if (!kinds.empty())
        due = std::min(due, next_due(db, kinds));
    } catch (const std::exception& error) {
      // A busy or failing database: look again at the next poll.
      spdlog::warn("job runner: {}", error.what());
    }
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, stop, due, [&] { return wakes_ != seen; });
  }
}

std::optional<Job> JobRunner::claim(db::Connection& db) {
  // Kinds at their concurrency limit are left out of the query, so their due jobs stay in the
  // table for later.
  const auto kinds = kinds_with_room();
  if (kinds.empty())
    return std::nullopt;
  const auto now = system_clock::now();
  const std::string now_text = db::to_timestamp(now);
  std::vector<db::Value> params(kinds.begin(), kinds.end());
  params.emplace_back(now_text);
  params.emplace_back(now_text);

  // Due means queued with run_at reached, or running with an expired lease, as when a runner
  // stopped without recording an outcome; the oldest run_at wins, then the lowest id.
  const std::string due_job =
      "SELECT id, kind, payload, attempts FROM jobs WHERE kind IN (" + placeholders(kinds.size()) +
      ") AND ((state = 'queued' AND run_at <= ?) OR (state = 'running' AND locked_until <= ?)) "
      "ORDER BY run_at, id LIMIT 1";
  // A plain read first: most looks find nothing, and they need not take the write lock.
  if (!db.query_one(due_job, params))
    return std::nullopt;
  // The write transaction makes the pick and the claim one step for every runner of every
  // instance.
  auto tx = db.transaction();
  // Asked again through db.claiming inside the transaction, since the row the plain read saw may
  // have been taken meanwhile.
  auto row = db.query_one(db.claiming(due_job), params);
  if (!row)
    return std::nullopt;
  Job job{row->integer("id"), row->text("kind"), nlohmann::json::parse(row->text("payload")),
          static_cast<int>(row->integer("attempts"))};
  {
    // Another thread of this process may have taken the kind's last slot meanwhile.
    std::lock_guard lock(mutex_);
    Kind& kind = kinds_.find(job.kind)->second;
    if (kind.running >= kind.options.concurrency)
      return std::nullopt;
    // Counted before the update so that keep_leases renews the new lease; finished undoes it if
    // the update or commit throws.
    ++kind.running;
    running_ids_.insert(job.id);
  }
  try {
    db.execute("UPDATE jobs SET state = 'running', locked_by = ?, locked_until = ? WHERE id = ?",
               {runner_id_, db::to_timestamp(now + options_.lease), job.id});
    tx.commit();
  } catch (...) {
    finished(job);
    throw;
  }
  return job;
}

void JobRunner::run(const Job& job, db::Connection& db) {
  const JobHandler& handler = kinds_.find(job.kind)->second.handler;  // fixed once started
  std::optional<std::string> failure;
  try {
    handler(job, db);
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unknown error";
  }
  try {
    if (!failure) {
      // The delete and the updates below match locked_by, so a runner whose expired lease was
      // claimed by another leaves the row to its new holder.
      db.execute("DELETE FROM jobs WHERE id = ? AND locked_by = ?", {job.id, runner_id_});
    } else {
      const int attempts = job.attempts + 1;
      const int max_attempts = kinds_.find(job.kind)->second.options.max_attempts;
      const std::string error = failure->substr(0, 500);
      if (attempts >= max_attempts) {
        spdlog::error("job {} ({}) failed {} times, giving up: {}", job.id, job.kind, attempts,
                      error);
        // The payload may carry secrets (codes in mails); a dead job keeps only its error.
        db.execute(
            "UPDATE jobs SET state = 'failed', payload = '{}', attempts = ?, last_error = ?, "
            "locked_by = NULL, locked_until = NULL WHERE id = ? AND locked_by = ?",
            {int64_t{attempts}, error, job.id, runner_id_});
      } else {
        // Doubles per attempt from first_retry up to longest_retry, the shift held at 20 at most.
        // Example: first_retry 1 s and attempt 3 give 4 s before jitter.
        const auto delay = std::min<std::chrono::milliseconds>(
            options_.first_retry * (int64_t{1} << std::min(attempts - 1, 20)),
            options_.longest_retry);
        const auto retry_at = system_clock::now() + jittered(delay);
        spdlog::warn("job {} ({}) failed, attempt {}, again in {} ms: {}", job.id, job.kind,
                     attempts, delay.count(), error);
        db.execute(
            "UPDATE jobs SET state = 'queued', attempts = ?, run_at = ?, last_error = ?, "
            "locked_by = NULL, locked_until = NULL WHERE id = ? AND locked_by = ?",
            {int64_t{attempts}, db::to_timestamp(retry_at), error, job.id, runner_id_});
      }
    }
  } catch (const std::exception& error) {
    // The job stays claimed; once its lease runs out it is run again.
    spdlog::error("job {} ({}): cannot record the outcome: {}", job.id, job.kind, error.what());
  }
  // Reached after every run, whatever its outcome, so the kind's slot is given back.
  finished(job);
}

void JobRunner::finished(const Job& job) {
  {
    std::lock_guard lock(mutex_);
    --kinds_.find(job.kind)->second.running;
    running_ids_.erase(job.id);
  }
  // A slot of the kind is free again.
  wake();
}

steady_clock::time_point JobRunner::next_due(db::Connection& db,
                                             const std::vector<std::string>& kinds) {
  std::vector<db::Value> params(kinds.begin(), kinds.end());
  // This runner's own running jobs are left out, since keep_leases renews their leases.
  params.emplace_back(runner_id_);
  auto row = db.query_one(
      "SELECT MIN(CASE WHEN state = 'queued' THEN run_at ELSE locked_until END) AS due FROM jobs "
      "WHERE kind IN (" +
          placeholders(kinds.size()) +
          ") AND (state = 'queued' OR (state = 'running' AND locked_by <> ?))",
      params);
  // No candidate job: the worker waits only for the poll interval.
  if (!row || row->is_null("due"))
    return steady_clock::time_point::max();
  return to_steady(db::from_timestamp(row->text("due")));
}

void JobRunner::keep_leases(std::stop_token stop) {
  db::Connection& db = database_.connection();
  // A third of the lease, at least 100 ms: a 30 s lease is renewed every 10 s, about three times
  // before it could run out.
  const auto period = std::max<std::chrono::milliseconds>(
      std::chrono::duration_cast<std::chrono::milliseconds>(options_.lease) / 3,
      std::chrono::milliseconds(100));
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(mutex_);
      // The predicate is never true, so this only sleeps the period or ends on stop; wakes meant
      // for the workers are ignored.
      changed_.wait_for(lock, stop, period, [] { return false; });
    }
    if (stop.stop_requested())
      return;
    std::vector<int64_t> ids;
    {
      std::lock_guard lock(mutex_);
      // A copy, so the database writes below run without holding mutex_.
      ids.assign(running_ids_.begin(), running_ids_.end());
    }
    const std::string until = db::to_timestamp(system_clock::now() + options_.lease);
    for (const int64_t id : ids) {
      try {
        db.execute("UPDATE jobs SET locked_until = ? WHERE id = ? AND locked_by = ?",
                   {until, id, runner_id_});
      } catch (const std::exception& error) {
        // A failed renewal is tried again the next period.
        spdlog::warn("job runner: cannot renew the lease of job {}: {}", id, error.what());
      }
    }
  }
}

}  // namespace tovu::jobs
