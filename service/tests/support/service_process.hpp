#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_database.hpp"

namespace tovu::testing {

// The real tovu-service binary on a free loopback port with a fresh data directory and a fresh
// database of the engine under test, stopped with SIGTERM when the object goes away. A `launcher`
// command line (such as prlimit and its options) runs first and executes the service in its place.
class ServiceProcess;

// Another instance of the same deployment: the new process shares `with`'s database and realtime
// secret (its data directory), as instances behind one proxy do. `with` must outlive it.
struct SharedStorage {
  const ServiceProcess& with;
};

class ServiceProcess {
 public:
  explicit ServiceProcess(std::vector<std::string> extra_args = {},
                          std::vector<std::string> launcher = {});
  explicit ServiceProcess(SharedStorage storage, std::vector<std::string> extra_args = {});
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  const std::string& base_url() const { return base_url_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  pid_t pid() const { return pid_; }
  // Sends SIGTERM and returns the exit status (or -1 when it had to be killed).
  int stop();
  // SIGKILL: no clean-up of any kind, as in a crash or a power cut.
  void kill_hard();
  // Starts the binary again on the same data directory (on a new port).
  void restart();
  // The resident memory of the process (VmRSS of /proc/PID/status), in KiB.
  long resident_kib() const;

 private:
  void start();

  std::vector<std::string> extra_args_;
  std::vector<std::string> launcher_;
  pid_t pid_ = -1;
  std::filesystem::path data_dir_;
  std::unique_ptr<TestDatabase> database_;  // none when another instance's is shared
  std::optional<std::string> database_url_;
  bool owns_data_dir_ = true;
  std::string base_url_;
};

std::filesystem::path make_temp_dir(const std::string& prefix);

// SIGKILL and wait for the child, as in a crash; `pid` becomes -1. Nothing when it is not running.
void kill_and_reap(pid_t& pid);

// CPU time (user and system) a process has used, from /proc.
double cpu_seconds(pid_t pid);
// Descriptors a process holds open, from /proc.
size_t open_descriptors(pid_t pid);

// Runs the service binary to completion (a subcommand such as "staff add"), feeding `input` on
// its standard input. Returns the exit status.
int run_service_command(const std::vector<std::string>& args, const std::string& input);

// Runs SQL straight on the service's database, for arranging states no endpoint makes yet.
void run_sql(const std::filesystem::path& data_dir, const std::string& sql);
// A stored timestamp `ago` before now, quoted for SQL (both engines store timestamps as text).
std::string sql_time_ago(std::chrono::system_clock::duration ago);
// The first column of the first row a query answers, or nothing for no row or NULL.
std::optional<std::string> sql_value(const std::filesystem::path& data_dir, const std::string& sql);
// The integer answered by a one-value query, for checking states no endpoint shows (queued jobs).
int64_t query_number(const std::filesystem::path& data_dir, const std::string& sql);

// Mail is delivered by a background job shortly after the request that wrote it, so this waits:
// the `count`-th mail of the data directory's outbox (in delivery order, from 1) once there is
// one, or "" after `timeout`.
std::string wait_for_mail(const std::filesystem::path& data_dir, size_t count,
                          std::chrono::seconds timeout = std::chrono::seconds(20));
size_t mail_count(const std::filesystem::path& data_dir);

}  // namespace tovu::testing
