#pragma once

#include "db/database.hpp"
#include "jobs/job_runner.hpp"
#include "outside/mailer.hpp"

namespace tovu::outside {

// Mail leaves the service after the work that wrote it has committed, from the job table: a
// request queues it in its own write transaction and never waits for the relay.
void queue_mail(jobs::JobRunner& jobs, db::Connection& db, const Mail& mail);

// Delivers queued mail through `mailer`, one at a time in queue order, retrying with backoff
// while the relay fails.
void register_mail_delivery(jobs::JobRunner& jobs, Mailer& mailer);

}  // namespace tovu::outside
