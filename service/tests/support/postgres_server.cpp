/*
 * Builds a throwaway PostgreSQL cluster with the fixed version 15 binaries. The constructor makes
 * a temporary directory, runs initdb with trust authentication for user tovu, and starts the
 * server through pg_ctl with TCP off and the socket in that directory. Every shell command goes
 * through run, which throws on a nonzero exit, and through as_owner when the tests run as root.
 */
#include "postgres_server.hpp"

#include <unistd.h>
#include <cstdlib>
#include <stdexcept>

#include "service_process.hpp"

namespace tovu::testing {

namespace {

const std::string kBin = "/usr/lib/postgresql/15/bin/";

// PostgreSQL refuses to run as root; as root the cluster belongs to the postgres account.
std::string as_owner(const std::string& command) {
  return ::getuid() == 0 ? "runuser -u postgres -- " + command : command;
}

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

}  // namespace

PostgresServer::PostgresServer() : dir_(make_temp_dir("tovu-pg-")) {
  // The execute bits for group and others let other accounts pass through the directory to reach
  // the socket inside it.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all |
                                         std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_exec);
  if (::getuid() == 0)
    run("chown postgres: " + dir_.string());
  run(as_owner(kBin + "initdb -D " + (dir_ / "data").string() +
               " -U tovu --auth=trust -E UTF8 --no-locale"));
  start();
}

PostgresServer::~PostgresServer() {
  try {
    // Immediate mode stops without waiting for sessions. Errors are swallowed because the
    // destructor must not throw.
    if (running_)
      pg_ctl("-m immediate stop");
  } catch (...) {
    // Going anyway.
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void PostgresServer::pg_ctl(const std::string& arguments) const {
  run(as_owner(kBin + "pg_ctl -D " + (dir_ / "data").string() + " -l " +
               (dir_ / "server.log").string() + " -w -t 120 -o \"-c listen_addresses='' " +
               "-c unix_socket_directories='" + dir_.string() + "'\" " + arguments));
}

void PostgresServer::start() {
  pg_ctl("start");
  running_ = true;
}

void PostgresServer::stop() {
  pg_ctl("-m fast stop");
  running_ = false;
}

std::string PostgresServer::url(const std::string& database) const {
  // With no host in the authority and host set to a directory, libpq connects over the Unix socket
  // in that directory.
  return "postgresql:///" + database + "?host=" + dir_.string() + "&user=tovu";
}

}  // namespace tovu::testing
