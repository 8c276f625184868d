/*
 * Starts the service. It parses settings, prepares the data directory and database, and then
 * either runs a one-off command or builds the server. The server path wires a mailer, job runner,
 * optional Redis link, rate limiter and realtime broker into an AppContext, and gives the context
 * publish callbacks that forward to the realtime server. It sizes the connection limit to the
 * descriptor limit, then blocks in server.run() with two background threads. A configured Redis
 * URL decides whether rate limits and realtime events are shared across instances or kept in
 * process.
 */
#include "service_app.hpp"

#include <malloc.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "app_context.hpp"
#include "auth/local_rate_limiter.hpp"
#include "auth/redis_rate_limiter.hpp"
#include "core/account_routes.hpp"
#include "core/company_member_routes.hpp"
#include "core/company_routes.hpp"
#include "core/core_migrations.hpp"
#include "core/health_routes.hpp"
#include "core/presence.hpp"
#include "core/releases.hpp"
#include "core/staff.hpp"
#include "http/descriptor_limit.hpp"
#include "http/server.hpp"
#include "jobs/job_migrations.hpp"
#include "jobs/job_runner.hpp"
#include "outside/mail_outbox.hpp"
#include "realtime/broadcasting_auth.hpp"
#include "realtime/realtime_server.hpp"
#include "realtime/redis_broker.hpp"
#include "realtime/secret_file.hpp"
#include "redis/client.hpp"
#include "settings.hpp"
#include "work/upload_routes.hpp"
#include "work/work_migrations.hpp"
#include "work/work_routes.hpp"

namespace tovu {

namespace {

// replace sets exactly rwx for the owner and clears the group and other bits, even on a directory
// that already existed with wider permissions.
void prepare_data_dir(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  // The data directory holds the database and generated secrets: owner only.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

// Core migrations come first, then work, then jobs, and migrate receives them in that order.
std::vector<db::Migration> all_migrations() {
  auto migrations = core::core_migrations();
  for (auto& migration : work::work_migrations())
    migrations.push_back(std::move(migration));
  for (auto& migration : jobs::job_migrations())
    migrations.push_back(std::move(migration));
  return migrations;
}

// Release packages, in the data directory: with several instances, a directory they all mount.
files::FileStore release_packages(const Settings& settings) {
  return files::FileStore(settings.data_dir / "releases");
}

// Every register call adds one area's routes to the same router. The release routes get a
// FileStore under the data directory.
http::Router build_router(const Settings& settings, AppContext& context,
                          realtime::RealtimeServer& realtime,
                          std::shared_ptr<const work::UploadStorage> uploads) {
  http::Router router;
  realtime.register_routes(router);
  realtime::register_broadcasting_auth(router, context, realtime);
  core::register_health_routes(router, context);
  core::register_account_routes(router, context);
  core::register_recovery_routes(router, context);
  core::register_company_routes(router, context);
  core::register_company_member_routes(router, context);
  core::register_preference_routes(router, context);
  core::register_staff_auth_routes(router, context);
  core::register_presence_routes(router, context);
  core::register_user_preference_routes(router, context);
  core::register_release_routes(router, context, release_packages(settings));
  work::register_work_routes(router, context, std::move(uploads));
  return router;
}

// With an SMTP URL mail goes to SmtpMailer; without one, OutboxMailer gets data_dir/outbox and the
// sender address.
std::unique_ptr<outside::Mailer> make_mailer(const Settings& settings) {
  if (settings.smtp_url)
    return std::make_unique<outside::SmtpMailer>(*settings.smtp_url, settings.mail_from);
  return std::make_unique<outside::OutboxMailer>(settings.data_dir / "outbox", settings.mail_from);
}

realtime::RealtimeOptions realtime_options(const Settings& settings) {
  realtime::RealtimeOptions options;
  options.app_id = settings.realtime_app_id;
  options.app_key = settings.realtime_key;
  // The secret's path lies inside the data directory, which prepare_data_dir has already made
  // owner-only.
  options.app_secret = realtime::load_or_create_secret(settings.data_dir / "realtime-secret");
  options.activity_timeout = std::chrono::seconds(settings.realtime_activity_timeout);
  options.threads = settings.threads;
  return options;
}

// Redis, when configured: the outage log and the command connection that the realtime broker
// and the rate limiter share.
struct RedisLink {
  // Members are initialised in declaration order: outage is built from endpoint, and commands from
  // both. Reordering the fields would hand unbuilt members on.
  explicit RedisLink(redis::Endpoint where)
      : endpoint(std::move(where)), outage(endpoint.describe()), commands(endpoint, outage) {}

  redis::Endpoint endpoint;
  redis::OutageLog outage;
  redis::Client commands;
};

// Every key and channel of one deployment starts with this, so deployments may share a server.
std::string redis_prefix(const Settings& settings) {
  // App id "abc" gives keys and channels starting with "tovu:abc:".
  return "tovu:" + settings.realtime_app_id + ":";
}

// A null pointer means Redis is not configured, and the limiter then counts in this process.
std::unique_ptr<auth::RateLimiter> make_rate_limiter(const Settings& settings, RedisLink* redis) {
  if (redis)
    return std::make_unique<auth::RedisRateLimiter>(redis->commands, redis_prefix(settings));
  return std::make_unique<auth::LocalRateLimiter>();
}

// The broker shares the Client and OutageLog with the rate limiter, so an outage that either one
// notices is logged once.
std::unique_ptr<realtime::Broker> make_broker(const Settings& settings, RedisLink* redis) {
  if (!redis)
    return std::make_unique<realtime::InProcessBroker>();
  realtime::RedisBrokerOptions options;
  options.prefix = redis_prefix(settings);
  return std::make_unique<realtime::RedisBroker>(redis->endpoint, redis->outage, redis->commands,
                                                 std::move(options));
}

int run_command(const Settings& settings, db::Database& database) {
  const auto& words = settings.command;
  // "staff add" needs a third word and takes an optional fourth, passed as empty when absent.
  // Further input is read from standard input.
  if (words.size() >= 3 && words[0] == "staff" && words[1] == "add") {
    return core::add_staff_command(database, words[2], words.size() > 3 ? words[3] : "", std::cin);
  }
  // Only reached with a non-empty command list, so words[0] exists. "release" passes every word
  // after the first on to release_command.
  if (words[0] == "release")
    return core::release_command(database, release_packages(settings),
                                 std::vector<std::string>(words.begin() + 1, words.end()));
  // Exit status 2 marks a usage error, the same as for bad settings.
  std::cerr << "tovu-service: unknown command " << words.front() << "\n" << usage_text();
  return 2;
}

}  // namespace

int run_service(int argc, const char* const argv[]) {
  // Request bodies of several megabytes are read into memory. A fixed threshold keeps every
  // block of a megabyte or more in its own mapping, given back to the system when the request
  // ends; glibc's moving threshold would instead keep them in the heap for good.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  // A peer that went away (Redis, whose client writes with write()) is an error to handle, not
  // the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Logs go to standard error; standard output carries only the "listening on" line.
  spdlog::set_default_logger(spdlog::stderr_color_mt("tovu-service"));
  // Only a lone --help is handled here: it prints the usage text and exits 0 without calling
  // parse_settings.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << usage_text();
    return 0;
  }
  Settings settings;
  try {
    // An invalid_argument from parsing is a usage error and exits 2. Exceptions from the next
    // block exit 1.
    settings = parse_settings(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::cerr << "tovu-service: " << error.what() << "\n" << usage_text();
    return 2;
  }
  try {
    prepare_data_dir(settings.data_dir);
    const auto opened =
        db::open_database(settings.database_url, settings.data_dir / "tovu.sqlite3");
    db::Database& database = *opened;
    // Migrations run before commands too, so commands see the current schema.
    database.migrate(all_migrations());
    if (!settings.command.empty())
      return run_command(settings, database);

    auto mailer = make_mailer(settings);
    jobs::JobRunner job_runner(database);
    outside::register_mail_delivery(job_runner, *mailer);
    // Redis out of reach at start is not fatal: the instance serves alone (and says so) until
    // Redis answers.
    std::unique_ptr<RedisLink> redis;
    if (settings.redis_url) {
      // parse_url throws inside the outer try, so a bad Redis URL exits with 1, not with the usage
      // code 2.
      redis = std::make_unique<RedisLink>(redis::parse_url(*settings.redis_url));
      spdlog::info("realtime events, presence and rate limits shared through Redis at {}",
                   redis->endpoint.describe());
    }
    // The limiter, and below it the broker, borrow redis->commands. redis is declared earlier in
    // this block, so it is destroyed after both of them.
    auto limiter = make_rate_limiter(settings, redis.get());
    AppContext context{database, job_runner, *limiter, settings.public_url};
    context.token_idle_time = std::chrono::days(settings.token_idle_days);
    realtime::RealtimeServer realtime(realtime_options(settings),
                                      make_broker(settings, redis.get()));
    // The callbacks capture realtime by reference, so they are usable only while realtime lives,
    // which covers server.run() below.
    context.publish = [&realtime](const auto& channels, const auto& event, const auto& payload,
                                  const auto& except_socket_id) {
      realtime.publish(channels, event, payload, except_socket_id);
    };
    context.publish_personal = [&realtime](const auto& channels, const auto& event,
                                           const auto& payloads, const auto& except_socket_id) {
      // User ids become decimal strings: a payload for 42 becomes the pair ("42", payload).
      std::vector<std::pair<std::string, nlohmann::json>> by_user;
      by_user.reserve(payloads.size());
      for (const auto& [user_id, payload] : payloads)
        by_user.emplace_back(std::to_string(user_id), payload);
      realtime.publish_personal(channels, event, by_user, except_socket_id);
    };
    context.end_subscriptions = [&realtime](const auto& channel, const auto& user_ids) {
      std::optional<std::vector<std::string>> users;
      // An absent list stays nullopt. A present list, even an empty one, becomes a vector of
      // decimal strings.
      if (user_ids) {
        users.emplace();
        for (int64_t user_id : *user_ids)
          users->push_back(std::to_string(user_id));
      }
      realtime.end_subscriptions({channel}, users);
    };

    http::ServerOptions options;
    // The limit is raised first and the ceiling computed from the raised value. A requested
    // max_connections above that ceiling is cut and a warning logged.
    const uint64_t descriptors = http::raise_descriptor_limit();
    options.max_connections = http::connection_ceiling(settings.max_connections, descriptors);
    if (settings.max_connections && *settings.max_connections > options.max_connections)
      spdlog::warn("at most {} connections fit under the descriptor limit of {}",
                   options.max_connections, descriptors);
    spdlog::info("up to {} open connections (descriptor limit {})", options.max_connections,
                 descriptors);
    options.host = settings.listen_host;
    options.port = settings.listen_port;
    options.threads = settings.threads;
    options.worker_threads = settings.worker_threads;
    options.worker_queue_limit = settings.worker_queue;
    options.web_root = settings.web_root;
    options.allowed_origins = settings.allowed_origins;
    options.upgrades.push_back(realtime.websocket_route());
    const auto uploads = work::UploadStorage::in(settings.data_dir);
    http::Server server(options, build_router(settings, context, realtime, uploads));
    // The address uses the port the server reports. It becomes public_url only when no public URL
    // was configured.
    const std::string address =
        "http://" + settings.listen_host + ":" + std::to_string(server.port());
    if (context.public_url.empty())
      context.public_url = address;
    // Flushed at once so the line is on standard output immediately; all other output goes to
    // standard error through spdlog.
    std::printf("tovu-service listening on %s\n", address.c_str());
    std::fflush(stdout);
    spdlog::info("data directory {}, database on {}", settings.data_dir.string(),
                 database.engine());
    // Jobs left by an earlier run (mail not yet delivered) resume here. Handlers reach the
    // context, so the runner stops before it goes, whichever way this block ends.
    job_runner.start();
    // Its destructor calls stop() on every exit from this point, by return or by exception.
    // Because job_runner and context are declared earlier, stop() runs before either is destroyed.
    const struct StopJobs {
      jobs::JobRunner& runner;
      ~StopJobs() { runner.stop(); }
    } stop_jobs{job_runner};
    // Connections that stop sending heartbeats (a closed laptop, a killed tab) are dropped.
    std::jthread presence_sweeper([&context](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any wake;
      while (!stop.stop_requested()) {
        std::unique_lock lock(mutex);
        // The predicate is always false, so the wait ends only on a stop or after 15 seconds: a
        // sleep that a stop request can cut short.
        wake.wait_for(lock, stop, std::chrono::seconds(15), [] { return false; });
        if (stop.stop_requested())
          break;
        try {
          // Connections silent for 90 s are swept every 15 s, so a connection is dropped between
          // 90 and about 105 s after its last heartbeat.
          core::sweep_silent_connections(context, std::chrono::seconds(90));
        } catch (const std::exception& error) {
          spdlog::warn("presence sweep failed: {}", error.what());
        }
      }
    });
    // Files uploaded and never attached go once their token expires.
    std::jthread upload_purger([&context, &uploads](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any wake;
      while (!stop.stop_requested()) {
        // Purges once at start and then hourly. A failure is logged and the loop carries on.
        try {
          // A count of zero logs nothing.
          if (const int removed = work::purge_unattached_uploads(context.db(), *uploads))
            spdlog::info("{} unattached uploads removed", removed);
        } catch (const std::exception& error) {
          spdlog::warn("upload purge failed: {}", error.what());
        }
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, std::chrono::hours(1), [] { return false; });
      }
    });
    // Blocks until the server stops. The threads are then asked to stop, and each jthread joins in
    // its destructor, before server, context and uploads are destroyed.
    server.run();
    upload_purger.request_stop();
    presence_sweeper.request_stop();
    spdlog::info("stopped");
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tovu-service: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace tovu
