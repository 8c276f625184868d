#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/rate_limiter.hpp"
#include "db/database.hpp"
#include "http/router.hpp"
#include "jobs/job_runner.hpp"

namespace tovu {

// Publishes a realtime event to channels, leaving out the requester's socket. Handlers call it
// only after their transaction has committed.
using PublishEvent =
    std::function<void(const std::vector<std::string>& channels, const std::string& event,
                       const nlohmann::json& payload, const std::string& except_socket_id)>;

// Publishes an event to chosen users only: each (user id, payload) pair goes, on each of the
// channels, to the subscriptions signed for that user by /broadcasting/auth, and to nobody else.
// After commit, like PublishEvent.
using PublishPersonal =
    std::function<void(const std::vector<std::string>& channels, const std::string& event,
                       const std::vector<std::pair<int64_t, nlohmann::json>>& payloads,
                       const std::string& except_socket_id)>;

// Ends subscriptions to a channel on every instance, after everything published before has gone
// out: those signed for the listed users, or every subscription when there is no list. For
// people who lost access: nothing published later on the channel reaches them.
using EndSubscriptions = std::function<void(const std::string& channel,
                                            const std::optional<std::vector<int64_t>>& user_ids)>;

// What every request handler may reach. Lives as long as the service.
struct AppContext {
  db::Database& database;
  jobs::JobRunner& jobs;       // background work, mail included (outside/mail_outbox.hpp)
  auth::RateLimiter& limiter;  // in process, or shared by the instances through Redis
  std::string public_url;      // where links in mails point: the web client's address
  // A sign-in token unused this long stops working; each use pushes the end further.
  std::chrono::seconds token_idle_time = std::chrono::days(90);
  PublishEvent publish = [](const auto&, const auto&, const auto&, const auto&) {};
  PublishPersonal publish_personal = [](const auto&, const auto&, const auto&, const auto&) {};
  EndSubscriptions end_subscriptions = [](const auto&, const auto&) {};

  db::Connection& db() { return database.connection(); }
};

// A route handler written as a function of the context and the request.
template <typename Handler>
http::Handler bind_context(AppContext& context, Handler handler) {
  return [&context, handler](http::Request& request) { return handler(context, request); };
}

}  // namespace tovu
