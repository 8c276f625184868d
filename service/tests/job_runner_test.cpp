/*
 * Tests a database-backed job runner through its observable effects. Jobs queued in a rolled-back
 * transaction never run, and failing handlers are retried until a kind's attempt cap. After that
 * the job stays as failed with its payload emptied. A blocked kind leaves other kinds running, two
 * runners on one database share the work without repeats, and only expired leases are taken over.
 * Handlers report into Seen, whose mutex and condition variable let the test thread wait for a
 * count of entries. The fixture owns a temporary directory and a migrated database; its options
 * make a commit wake-up or a due retry the only way a job starts within a test.
 */
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <set>

#include "db/clock.hpp"
#include "jobs/job_migrations.hpp"
#include "jobs/job_runner.hpp"
#include "service_process.hpp"

namespace tovu::jobs {
namespace {

using namespace std::chrono_literals;

// What handlers saw, with a wait for a number of entries.
class Seen {
 public:
  void add(std::string entry) {
    {
      // The lock is released before notifying, so a woken waiter does not block again on a mutex
      // still held here.
      std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
    }
    changed_.notify_all();
  }
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wake-ups; a false result after 20 seconds becomes an
    // assertion failure in the tests.
    return changed_.wait_for(lock, 20s, [&] { return entries_.size() >= count; });
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so a test can inspect entries while handlers may still be adding.
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
};

class JobRunnerTest : public ::testing::Test {
 protected:
  // The members below are already initialized here, so `database_` refers to an open database.
  JobRunnerTest() { database_.migrate(job_migrations()); }
  ~JobRunnerTest() override { std::filesystem::remove_all(dir_); }

  // Options where only a wake-up at commit or a due retry can start a job in a test's time.
  static RunnerOptions options() {
    RunnerOptions options;
    options.poll = std::chrono::hours(1);
    // Keeps backoff short, so three attempts fit well inside the 20-second waits.
    options.first_retry = 20ms;
    return options;
  }

  // Jobs are removed just after their handler returns: waits for `where` to match none.
  bool wait_for_no_jobs(const std::string& where = "state <> 'failed'") {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // `where` is spliced into the SQL. The default skips failed jobs because those rows are kept
    // rather than removed.
    while (db().query_one("SELECT COUNT(*) AS n FROM jobs WHERE " + where)->integer("n") != 0) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  db::Connection& db() { return database_.connection(); }

  std::filesystem::path dir_ = tovu::testing::make_temp_dir("tovu-jobs-test-");
  tovu::testing::TestDatabase test_database_{dir_};
  std::unique_ptr<db::Database> opened_ = test_database_.open();
  db::Database& database_ = *opened_;
};

TEST_F(JobRunnerTest, RunsWhatCommittedAndNothingRolledBack) {
  JobRunner runner(database_, options());
  Seen seen;
  runner.register_handler(
      "note", [&](const Job& job, db::Connection&) { seen.add(job.payload.at("n").dump()); });
  runner.start();
  {
    auto tx = db().transaction();
    // Enqueued on the transaction's own connection, so the job row is rolled back with it.
    runner.enqueue(db(), "note", {{"n", 1}});
  }  // rolled back, as when the request that queued it failed
  {
    auto tx = db().transaction();
    runner.enqueue(db(), "note", {{"n", 2}});
    tx.commit();
  }
  ASSERT_TRUE(seen.wait_for(1));  // woken by the commit: the poll is an hour away
  ASSERT_TRUE(wait_for_no_jobs());
  // Exactly one entry, "2": the rolled-back job with n 1 never ran.
  EXPECT_EQ(seen.entries(), std::vector<std::string>{"2"});
}

TEST_F(JobRunnerTest, RetriesWithBackoffThenKeepsTheJobAsFailedWithoutItsPayload) {
  JobRunner runner(database_, options());
  Seen flaky_runs;
  Seen broken_runs;
  runner.register_handler("flaky", [&](const Job& job, db::Connection&) {
    flaky_runs.add(std::to_string(job.attempts));
    // Attempts count from 0. Attempts 0 and 1 throw, and attempt 2 succeeds, so flaky records "0",
    // "1", "2" and is then removed.
    if (job.attempts < 2)
      throw std::runtime_error("relay busy");
  });
  runner.register_handler(
      "broken",
      [&](const Job& job, db::Connection&) {
        broken_runs.add(std::to_string(job.attempts));
        throw std::runtime_error("relay said no");
      },
      KindOptions{.concurrency = 1, .max_attempts = 3});
  runner.start();
  {
    auto tx = db().transaction();
    runner.enqueue(db(), "flaky", {{"code", "123456"}});
    runner.enqueue(db(), "broken", {{"code", "654321"}});
    tx.commit();
  }
  ASSERT_TRUE(flaky_runs.wait_for(3));
  ASSERT_TRUE(broken_runs.wait_for(3));
  ASSERT_TRUE(wait_for_no_jobs());
  EXPECT_EQ(flaky_runs.entries(), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(broken_runs.entries(), (std::vector<std::string>{"0", "1", "2"}));
  auto failed = db().query_one("SELECT state, attempts, payload, last_error FROM jobs");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->text("state"), "failed");
  EXPECT_EQ(failed->integer("attempts"), 3);
  // The kept failed row has its payload reduced to an empty object, while `last_error` holds the
  // final exception message.
  EXPECT_EQ(failed->text("payload"), "{}");
  EXPECT_EQ(failed->text("last_error"), "relay said no");
}

TEST_F(JobRunnerTest, ASlowKindDelaysOnlyItself) {
  RunnerOptions two_threads = options();
  // A second thread lets the fast job run while a slow handler occupies the other.
  two_threads.threads = 2;
  JobRunner runner(database_, two_threads);
  std::mutex mutex;
  std::condition_variable released_changed;
  bool released = false;
  Seen started;
  Seen fast;
  runner.register_handler("slow", [&](const Job& job, db::Connection&) {
    started.add(job.payload.dump());
    std::unique_lock lock(mutex);
    // Blocks until the test sets `released`, holding a runner thread and the slow kind's single
    // slot.
    released_changed.wait(lock, [&] { return released; });
  });
  runner.register_handler("fast", [&](const Job&, db::Connection&) { fast.add("ran"); });
  runner.start();
  {
    auto tx = db().transaction();
    runner.enqueue(db(), "slow", {{"n", 1}});
    runner.enqueue(db(), "slow", {{"n", 2}});
    runner.enqueue(db(), "fast", {});
    tx.commit();
  }
  ASSERT_TRUE(started.wait_for(1));
  ASSERT_TRUE(fast.wait_for(1));  // while the slow one holds its thread
  // One slow job at a time: the second waits for the first.
  EXPECT_EQ(started.entries().size(), 1u);
  {
    // Set under the same mutex the handler waits on, so its predicate cannot miss the change.
    std::lock_guard lock(mutex);
    released = true;
  }
  released_changed.notify_all();
  // The second slow job starts only once the first handler has returned.
  ASSERT_TRUE(started.wait_for(2));
  ASSERT_TRUE(wait_for_no_jobs());
}

// Two instances of the service: each its own database handle and runner, one database.
TEST_F(JobRunnerTest, TwoInstancesRunEachJobOnce) {
  const auto other_instance = test_database_.open();
  RunnerOptions busy = options();
  busy.threads = 2;
  busy.poll = 1s;  // the other instance's commits do not wake this one
  Seen seen;
  std::vector<std::unique_ptr<JobRunner>> runners;
  for (db::Database* database : {&database_, other_instance.get()}) {
    runners.push_back(std::make_unique<JobRunner>(*database, busy));
    const std::string name = runners.size() == 1 ? "a" : "b";
    runners.back()->register_handler(
        "note",
        [&seen, name](const Job& job, db::Connection&) {
          // The suffix "a" or "b" records which runner ran the job; it is stripped again when
          // numbers are collected.
          seen.add(job.payload.at("n").dump() + name);
        },
        KindOptions{2});
  }
  for (auto& runner : runners)
    runner->start();
  constexpr int kJobs = 60;
  for (int n = 0; n < kJobs; ++n)
    runners[n % 2]->enqueue(db(), "note", {{"n", n}});
  ASSERT_TRUE(seen.wait_for(kJobs));
  ASSERT_TRUE(wait_for_no_jobs());
  // Destroys both runners before their results are counted.
  runners.clear();
  std::set<std::string> numbers;
  for (const auto& entry : seen.entries())
    numbers.insert(entry.substr(0, entry.size() - 1));
  // Sixty entries with sixty distinct numbers means no job ran twice and none was skipped.
  EXPECT_EQ(seen.entries().size(), static_cast<size_t>(kJobs)) << "no job ran twice";
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kJobs)) << "every job ran";
}

TEST_F(JobRunnerTest, TakesOverTheJobsOfADeadRunnerOnly) {
  const std::string past = db::to_timestamp(std::chrono::system_clock::now() - 1min);
  const std::string future = db::to_timestamp(std::chrono::system_clock::now() + 1h);
  // Job 1 is held by a live runner; job 2's runner died (its lease ran out).
  db().execute(
      "INSERT INTO jobs (id, kind, payload, state, run_at, locked_by, locked_until, created_at) "
      "VALUES (1, 'note', '{\"n\":1}', 'running', ?, 'alive', ?, ?), "
      "(2, 'note', '{\"n\":2}', 'running', ?, 'dead', ?, ?)",
      {past, future, past, past, past, past});
  // Job 1's lease runs into the future, so it must be left alone. Job 2's lease has already
  // passed, so this runner may claim it.
  JobRunner runner(database_, options());
  Seen seen;
  runner.register_handler(
      "note", [&](const Job& job, db::Connection&) { seen.add(job.payload.at("n").dump()); });
  runner.start();
  ASSERT_TRUE(seen.wait_for(1));
  // Only job 2 is awaited, because job 1 stays running under its live lease.
  ASSERT_TRUE(wait_for_no_jobs("id = 2"));
  EXPECT_EQ(seen.entries(), std::vector<std::string>{"2"});
  // Job 1 came first in the queue and was left to its runner.
  auto held = db().query_one("SELECT id, state, locked_by FROM jobs WHERE id = 1");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->text("locked_by"), "alive");
  EXPECT_EQ(held->text("state"), "running");
}

}  // namespace
}  // namespace tovu::jobs
