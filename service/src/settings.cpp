/*
 * Turns the environment and the command line into one validated Settings value and supplies the
 * usage text that names each flag. Environment variables are read first and flags second, so a
 * flag replaces its variable, except that allowed origins from both are collected together. The
 * first word that is not a flag starts the subcommand, and every later word belongs to it. After
 * parsing, the numbers and names are checked together, and any problem is thrown as
 * std::invalid_argument.
 */
#include "settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "db/database.hpp"
#include "redis/endpoint.hpp"

namespace tovu {

namespace {

// A variable that is set but empty counts as unset, so for example TOVU_DATA_DIR= keeps the
// default directory.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0')
    return std::nullopt;
  return std::string(value);
}

// Tries XDG_DATA_HOME first, then HOME with the usual .local/share path. With neither set, it
// falls back to a directory relative to the working directory.
std::filesystem::path default_data_dir() {
  if (auto xdg = environment("XDG_DATA_HOME"))
    return std::filesystem::path(*xdg) / "tovu-service";
  if (auto home = environment("HOME"))
    return std::filesystem::path(*home) / ".local/share/tovu-service";
  return std::filesystem::path("tovu-data");
}

// The whole text has to be one number of the target type. std::from_chars accepts no leading sign
// or space. An empty string, trailing characters or a value too large for the type, such as 70000
// for a uint16_t port, all fail and are reported with `what`.
template <typename Number>
Number parse_number(std::string_view text, std::string_view what) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument("invalid " + std::string(what) + ": " + std::string(text));
  return value;
}

// The split is at the last colon, so "::1:8787" gives host "::1" and port 8787. A missing host
// such as ":8787" is refused, and a missing port such as "host:" fails in parse_number.
void apply_listen(Settings& settings, std::string_view value) {
  const size_t colon = value.rfind(':');
  if (colon == std::string_view::npos || colon == 0)
    throw std::invalid_argument("--listen wants HOST:PORT, got " + std::string(value));
  settings.listen_host = std::string(value.substr(0, colon));
  settings.listen_port = parse_number<uint16_t>(value.substr(colon + 1), "port");
}

// Appends to the origins already collected rather than replacing them. Empty pieces are skipped,
// so "a,,b," adds only "a" and "b".
void add_origins(Settings& settings, std::string_view list) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view origin = list.substr(0, comma);
    if (!origin.empty())
      settings.allowed_origins.emplace_back(origin);
    // When no comma is left, the last piece has been taken and the loop ends.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
}

}  // namespace

std::string usage_text() {
  return "usage: tovu-service [--listen HOST:PORT] [--data-dir DIR] [--web-root DIR]\n"
         "                    [--database-url URL] [--allowed-origin ORIGIN]...\n"
         "                    [--public-url URL] [--smtp-url URL]\n"
         "                    [--mail-from ADDRESS] [--threads N]\n"
         "                    [--worker-threads N] [--worker-queue N]\n"
         "                    [--realtime-app-id ID] [--realtime-key KEY]\n"
         "                    [--realtime-activity-timeout SECONDS]\n"
         "                    [--max-connections N] [--token-idle-days DAYS]\n"
         "                    [--redis-url redis://[:PASSWORD@]HOST[:PORT][/DB]]\n"
         "       tovu-service [--data-dir DIR] staff add EMAIL [NAME]   (password on stdin)\n"
         "       tovu-service [--data-dir DIR] release add VERSION TARGET PACKAGE SIGNATURE_FILE\n"
         "                    [--deb DEB DEB_SIGNATURE_FILE] [--notes TEXT] [--critical] "
         "[--draft]\n"
         "       tovu-service --help\n"
         "environment fallbacks: TOVU_LISTEN, TOVU_DATA_DIR, TOVU_WEB_ROOT,\n"
         "  TOVU_DATABASE_URL, TOVU_ALLOWED_ORIGINS (comma separated), TOVU_PUBLIC_URL, "
         "TOVU_SMTP_URL,\n"
         "  TOVU_MAIL_FROM, TOVU_THREADS, TOVU_WORKER_THREADS, TOVU_WORKER_QUEUE,\n"
         "  TOVU_REALTIME_APP_ID, TOVU_REALTIME_KEY, TOVU_REALTIME_ACTIVITY_TIMEOUT,\n"
         "  TOVU_MAX_CONNECTIONS, TOVU_TOKEN_IDLE_DAYS, TOVU_REDIS_URL\n";
}

// The defaults come from the Settings initialisers, apart from data_dir, which is worked out from
// the environment. Each TOVU_* variable is applied before the loop over argv, so a flag given on
// the command line overrides it.
Settings parse_settings(int argc, const char* const argv[]) {
  Settings settings;
  settings.data_dir = default_data_dir();
  if (auto value = environment("TOVU_LISTEN"))
    apply_listen(settings, *value);
  if (auto value = environment("TOVU_DATA_DIR"))
    settings.data_dir = *value;
  if (auto value = environment("TOVU_WEB_ROOT"))
    settings.web_root = *value;
  if (auto value = environment("TOVU_DATABASE_URL"))
    settings.database_url = *value;
  if (auto value = environment("TOVU_ALLOWED_ORIGINS"))
    add_origins(settings, *value);
  if (auto value = environment("TOVU_PUBLIC_URL"))
    settings.public_url = *value;
  if (auto value = environment("TOVU_SMTP_URL"))
    settings.smtp_url = *value;
  if (auto value = environment("TOVU_MAIL_FROM"))
    settings.mail_from = *value;
  if (auto value = environment("TOVU_THREADS"))
    settings.threads = parse_number<unsigned>(*value, "thread count");
  if (auto value = environment("TOVU_WORKER_THREADS"))
    settings.worker_threads = parse_number<unsigned>(*value, "worker thread count");
  if (auto value = environment("TOVU_WORKER_QUEUE"))
    settings.worker_queue = parse_number<unsigned>(*value, "worker queue length");
  if (auto value = environment("TOVU_REALTIME_APP_ID"))
    settings.realtime_app_id = *value;
  if (auto value = environment("TOVU_REALTIME_KEY"))
    settings.realtime_key = *value;
  if (auto value = environment("TOVU_REALTIME_ACTIVITY_TIMEOUT"))
    settings.realtime_activity_timeout = parse_number<unsigned>(*value, "activity timeout");
  if (auto value = environment("TOVU_MAX_CONNECTIONS"))
    settings.max_connections = parse_number<size_t>(*value, "connection count");
  if (auto value = environment("TOVU_TOKEN_IDLE_DAYS"))
    settings.token_idle_days = parse_number<unsigned>(*value, "token idle days");
  if (auto value = environment("TOVU_REDIS_URL"))
    settings.redis_url = *value;

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!settings.command.empty()) {
      // Words after a subcommand are its own, flags included.
      settings.command.emplace_back(arg);
      continue;
    }
    // Takes the next argument as the flag's value even when that argument starts with "--". A flag
    // in last position has no value and is refused.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc)
        throw std::invalid_argument(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--listen") {
      apply_listen(settings, value());
    } else if (arg == "--data-dir") {
      settings.data_dir = std::string(value());
    } else if (arg == "--web-root") {
      settings.web_root = std::string(value());
    } else if (arg == "--database-url") {
      settings.database_url = std::string(value());
    } else if (arg == "--allowed-origin") {
      add_origins(settings, value());
    } else if (arg == "--public-url") {
      settings.public_url = std::string(value());
    } else if (arg == "--smtp-url") {
      settings.smtp_url = std::string(value());
    } else if (arg == "--mail-from") {
      settings.mail_from = std::string(value());
    } else if (arg == "--threads") {
      settings.threads = parse_number<unsigned>(value(), "thread count");
    } else if (arg == "--worker-threads") {
      settings.worker_threads = parse_number<unsigned>(value(), "worker thread count");
    } else if (arg == "--worker-queue") {
      settings.worker_queue = parse_number<unsigned>(value(), "worker queue length");
    } else if (arg == "--realtime-app-id") {
      settings.realtime_app_id = std::string(value());
    } else if (arg == "--realtime-key") {
      settings.realtime_key = std::string(value());
    } else if (arg == "--realtime-activity-timeout") {
      settings.realtime_activity_timeout = parse_number<unsigned>(value(), "activity timeout");
    } else if (arg == "--max-connections") {
      settings.max_connections = parse_number<size_t>(value(), "connection count");
    } else if (arg == "--token-idle-days") {
      settings.token_idle_days = parse_number<unsigned>(value(), "token idle days");
    } else if (arg == "--redis-url") {
      settings.redis_url = std::string(value());
    } else if (arg.starts_with("--")) {
      throw std::invalid_argument("unknown option " + std::string(arg));
    } else {
      settings.command.emplace_back(arg);
    }
  }
  // The URL is checked only when one was given. Leaving it unset keeps SQLite.
  if (settings.database_url && !db::is_postgresql_url(*settings.database_url))
    throw std::invalid_argument("the database URL starts with postgresql:// (SQLite needs none)");
  // A thread or worker count of zero is raised to one instead of being refused. An empty worker
  // queue, by contrast, is an error.
  if (settings.threads == 0)
    settings.threads = 1;
  if (settings.worker_threads == 0)
    settings.worker_threads = 1;
  if (settings.worker_queue == 0)
    throw std::invalid_argument("the worker queue holds at least 1 request");
  // Both the key and the app id must be between 1 and 128 characters, all ASCII letters or digits.
  const auto letters_and_digits = [](const std::string& text) {
    return !text.empty() && text.size() <= 128 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
  };
  if (!letters_and_digits(settings.realtime_key))
    throw std::invalid_argument("the realtime key holds letters and digits only");
  if (!letters_and_digits(settings.realtime_app_id))
    throw std::invalid_argument("the realtime app id holds letters and digits only");
  if (settings.realtime_activity_timeout == 0)
    throw std::invalid_argument("the realtime activity timeout is at least 1 second");
  // This applies only when a limit was set. An unset optional never equals zero, so leaving the
  // limit unset skips the check.
  if (settings.max_connections == size_t{0})
    throw std::invalid_argument("the connection count is at least 1");
  if (settings.token_idle_days == 0)
    throw std::invalid_argument("tokens stay valid at least 1 day");
  if (settings.redis_url)
    redis::parse_url(*settings.redis_url);  // a wrong URL stops the start, not the first use
  return settings;
}

}  // namespace tovu
