/*
 * Stores a Mail's three fields as a "mail" job payload and rebuilds the Mail from that payload for
 * delivery.
 */
#include "outside/mail_outbox.hpp"

namespace tovu::outside {

namespace {

constexpr const char* kMailJob = "mail";

}  // namespace

void queue_mail(jobs::JobRunner& jobs, db::Connection& db, const Mail& mail) {
  jobs.enqueue(db, kMailJob, {{"to", mail.to}, {"subject", mail.subject}, {"text", mail.text}});
}

void register_mail_delivery(jobs::JobRunner& jobs, Mailer& mailer) {
  // The mailer is held by reference and must outlive the runner; a missing payload field makes
  // at() throw, which schedules a retry.
  jobs.register_handler(kMailJob, [&mailer](const jobs::Job& job, db::Connection&) {
    mailer.send(Mail{job.payload.at("to").get<std::string>(),
                     job.payload.at("subject").get<std::string>(),
                     job.payload.at("text").get<std::string>()});
  });
}

}  // namespace tovu::outside
