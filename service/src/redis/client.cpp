/*
 * Runs Redis commands over one lazily made connection behind a mutex, so calls from any thread
 * take turns. Each public call hands its work to with_connection, which connects when needed, runs
 * the work, and on a ConnectionError drops the connection and tells the backoff and the shared
 * outage log. A call that cannot reach Redis returns an empty optional rather than throwing.
 */
#include "redis/client.hpp"

namespace tovu::redis {

Client::Client(Endpoint endpoint, OutageLog& outage)
    : endpoint_(std::move(endpoint)), outage_(outage) {}

Client::~Client() = default;

template <typename Work>
auto Client::with_connection(Work work)
    -> std::optional<decltype(work(std::declval<Connection&>()))> {
  std::lock_guard lock(mutex_);
  // A connection that worked before may have been dropped while idle (a Redis restart): one
  // fresh try before giving up.
  const bool had_connection = connection_ != nullptr;
  // A held connection may only have gone stale, so it gets a second attempt on a fresh connection;
  // with none held, one attempt. For example, a stale connection fails once, is reset, and the
  // loop connects anew.
  for (int attempt = 0; attempt < (had_connection ? 2 : 1); ++attempt) {
    try {
      if (!connection_) {
        // Another connection that just got through (the subscriber's) ends the wait early.
        if (backoff_.waiting() && !outage_.reachable())
          return std::nullopt;
        connection_ = std::make_unique<Connection>(endpoint_, kRedisTimeout);
      }
      auto result = work(*connection_);
      backoff_.succeeded();
      outage_.regained();
      return result;
    } catch (const ConnectionError& error) {
      connection_.reset();
      // Only the last attempt counts as a failure, so a stale connection that reconnects at once
      // neither delays later calls nor logs an outage.
      if (attempt + 1 == (had_connection ? 2 : 1)) {
        backoff_.failed();
        outage_.lost(error.what());
      }
    }
  }
  return std::nullopt;
}

std::optional<Reply> Client::run(const Command& command) {
  return with_connection([&](Connection& connection) { return connection.run(command); });
}

std::optional<std::vector<Reply>> Client::run_all(const std::vector<Command>& commands) {
  return with_connection([&](Connection& connection) { return connection.run_all(commands); });
}

std::optional<Reply> Client::eval(const Script& script, const std::vector<std::string>& keys,
                                  const std::vector<std::string>& args) {
  return with_connection([&](Connection& connection) {
    Command command = {"EVALSHA", script.sha1(), std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    Reply reply = connection.run(command);
    // NOSCRIPT means the server does not hold the script under that SHA-1. EVAL with the full text
    // runs it and also caches it on the server, so later EVALSHA calls succeed.
    if (reply.is_error() && reply.text.starts_with("NOSCRIPT")) {
      command[0] = "EVAL";
      command[1] = script.text();
      reply = connection.run(command);
    }
    return reply;
  });
}

}  // namespace tovu::redis
