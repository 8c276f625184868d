#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovu {

// The realtime application key the web client uses unless configured otherwise. Public: it
// names the application; the secret that signs subscriptions is generated per data directory.
inline constexpr const char* kDefaultRealtimeKey =
    "aYz40Qj0ALnVdOoVHccwivPTuXKyLIe8JH5Zj9OlgIwCiDudJ2cAzCgQ798gmRzCQslHRPgiqwlI5GqjVJRTK3";

// The service's settings: command-line flags, each with an environment fallback.
struct Settings {
  std::string listen_host = "127.0.0.1";
  uint16_t listen_port = 8787;
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> web_root;
  // PostgreSQL for several instances ("postgresql://..."); SQLite in the data directory when unset.
  std::optional<std::string> database_url;
  std::vector<std::string> allowed_origins;
  std::string public_url;  // the web client's address, for links in mails; default: the listen URL
  std::optional<std::string> smtp_url;  // mail goes to <data-dir>/outbox/ when unset
  std::string mail_from = "Tovu <no-reply@tovu.local>";
  unsigned threads = 4;
  unsigned worker_threads = 2;  // password hashing, off the I/O threads
  unsigned worker_queue = 64;   // requests waiting for a worker before the service answers 503
  std::string realtime_app_id = "tovu";
  std::string realtime_key = kDefaultRealtimeKey;
  unsigned realtime_activity_timeout = 120;  // seconds of silence before a client is pinged
  // Open connections at most; by default, and never more than, the descriptor limit less a
  // reserve (see http::connection_ceiling).
  std::optional<size_t> max_connections;
  unsigned token_idle_days = 90;  // a sign-in token unused this long stops working
  // Several instances share realtime events, presence and rate limits through this Redis
  // server ("redis://..."); without it all three stay in the process.
  std::optional<std::string> redis_url;
  std::vector<std::string> command;  // positional words: a subcommand such as "staff add EMAIL"
};

// Throws std::invalid_argument with a message for the user on a bad flag or value.
Settings parse_settings(int argc, const char* const argv[]);

std::string usage_text();

}  // namespace tovu
