#pragma once

#include <filesystem>
#include <string>

namespace tovu::testing {

// A PostgreSQL cluster of the test's own, in a temporary directory and listening only on a Unix
// socket there, for tests that stop and start the server. Removed when the object goes.
class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A URL of a database on this server for the service's --database-url.
  std::string url(const std::string& database = "postgres") const;
  void stop();
  void start();

 private:
  void pg_ctl(const std::string& arguments) const;
  std::filesystem::path dir_;
  bool running_ = false;
};

}  // namespace tovu::testing
