/*
 * Supplies migration 950, the jobs table; state may only be queued, running or failed, and the
 * jobs_due index serves the runner's search by state and run_at.
 */
#include "jobs/job_migrations.hpp"

namespace tovu::jobs {

std::vector<db::Migration> job_migrations() {
  return {
      {950, "jobs", R"sql(
CREATE TABLE jobs (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  payload TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('queued', 'running', 'failed')),
  run_at TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  locked_by TEXT,
  locked_until TEXT,
  last_error TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX jobs_due ON jobs(state, run_at);
)sql"},
  };
}

}  // namespace tovu::jobs
