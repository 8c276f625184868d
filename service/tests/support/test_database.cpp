/*
 * Gives each test a database of the engine chosen by the environment. For SQLite it does nothing
 * beyond remembering the data directory. For PostgreSQL it creates a uniquely named database on
 * the test server, drops it on destruction, and records the database's URL against the data
 * directory in a process-wide registry. database_url_of reads that registry, so code that only
 * knows a data directory reaches the same database.
 */
#include "test_database.hpp"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#include "db/postgres_database.hpp"

namespace tovu::testing {

namespace {

// The registry is shared by every TestDatabase in the process, so each access holds this mutex.
std::mutex registry_mutex;
std::map<std::filesystem::path, std::string> registry;

// The test server's URL with another database name in place of the one it names.
std::string with_database(const std::string& server_url, const std::string& name) {
  // postgresql://[userinfo@][host][:port][/dbname][?params]
  const size_t scheme = server_url.find("://");
  const size_t path = server_url.find('/', scheme + 3);
  const size_t query = server_url.find('?', scheme + 3);
  const std::string head = server_url.substr(
      0,
      path != std::string::npos ? path : (query != std::string::npos ? query : server_url.size()));
  const std::string tail = query != std::string::npos ? server_url.substr(query) : "";
  return head + "/" + name + tail;
}

std::string server_url() {
  const char* url = std::getenv("TOVU_TEST_POSTGRES_URL");
  if (url == nullptr || *url == '\0')
    throw std::runtime_error(
        "TOVU_TEST_ENGINE=postgresql needs TOVU_TEST_POSTGRES_URL, the URL of a PostgreSQL server "
        "the tests may create databases on (./tovu test starts one)");
  return url;
}

void on_server(const std::string& sql) {
  // Each statement opens its own connection to the database the server URL names, never to the
  // test's own database.
  db::PostgresConnection admin(server_url());
  admin.exec_script(sql);
}

}  // namespace

bool testing_postgresql() {
  const char* engine = std::getenv("TOVU_TEST_ENGINE");
  return engine != nullptr && std::string_view(engine) == "postgresql";
}

TestDatabase::TestDatabase(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {
  // For SQLite, name_ stays empty and nothing is registered, which the destructor relies on to
  // skip the drop.
  if (!testing_postgresql())
    return;
  static std::atomic<int> made{0};
  // The process id keeps parallel test processes apart, and the counter keeps databases within one
  // process apart, e.g. "tovu_test_4242_3".
  name_ = "tovu_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
  on_server("CREATE DATABASE " + name_);
  url_ = with_database(server_url(), name_);
  std::lock_guard lock(registry_mutex);
  registry[data_dir_] = *url_;
}

TestDatabase::~TestDatabase() {
  if (name_.empty())
    return;
  {
    std::lock_guard lock(registry_mutex);
    // Unregistering first means no helper can look up a database that is about to disappear.
    registry.erase(data_dir_);
  }
  try {
    // WITH (FORCE) ends any sessions still connected, so a leftover connection cannot block the
    // drop.
    on_server("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (...) {
    // The server is gone already (the end of a fault test); its directory goes with it.
  }
}

std::unique_ptr<db::Database> TestDatabase::open() const {
  return db::open_database(url_, data_dir_ / "tovu.sqlite3");
}

std::optional<std::string> database_url_of(const std::filesystem::path& data_dir) {
  std::lock_guard lock(registry_mutex);
  const auto found = registry.find(data_dir);
  if (found == registry.end())
    return std::nullopt;
  return found->second;
}

}  // namespace tovu::testing
