/*
 * Starts the real service binary as a child process for end-to-end tests and gives tests direct
 * access to what it leaves behind: its database, its mail outbox and its /proc figures.
 * ServiceProcess owns a temporary data directory and a TestDatabase, and its start() spawns the
 * binary with its stdout on a pipe, blocking until the service prints the address it bound. stop()
 * and kill_hard() end the child and reap it, and restart() runs start() again on the same
 * directory. The SQL helpers and run_service_command look up a data directory's database URL in
 * the registry that TestDatabase fills, so they reach the same database the service uses.
 */
#include "service_process.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "db/clock.hpp"

extern char** environ;

namespace tovu::testing {

std::filesystem::path make_temp_dir(const std::string& prefix) {
  // mkdtemp replaces the trailing XXXXXX in place, so after the call `pattern` names the directory
  // it created.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return pattern;
}

namespace {

// The binary built with the tests, or another one named by TOVU_SERVICE_BIN (to run the suite
// against an earlier build).
std::string service_binary() {
  const char* named = std::getenv("TOVU_SERVICE_BIN");
  // An empty variable counts as unset and falls back to the binary path fixed at build time.
  return named != nullptr && *named != '\0' ? named : TOVU_SERVICE_BIN;
}

// Reads the "listening on http://..." line that the service prints once bound.
std::string read_listen_line(int fd, std::chrono::seconds timeout) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The 100 ms poll timeout lets the loop re-check the deadline even when the child prints
  // nothing.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, 100) <= 0)
      continue;
    char chunk[256];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A read of 0 means every writer closed the pipe (the child exited without binding), so
    // waiting longer is pointless.
    if (got <= 0)
      break;
    // Output can arrive split across reads, so the text is accumulated and searched whole each
    // time.
    seen.append(chunk, static_cast<size_t>(got));
    const size_t marker = seen.find("listening on ");
    const size_t end = seen.find('\n', marker);
    if (marker != std::string::npos && end != std::string::npos)
      return seen.substr(marker + 13, end - marker - 13);
  }
  throw std::runtime_error("tovu-service did not start: " + seen);
}

}  // namespace

// The initialisers depend on the header's field order: data_dir_ must exist before the
// TestDatabase is made for it, and database_ before its URL is copied.
ServiceProcess::ServiceProcess(std::vector<std::string> extra_args,
                               std::vector<std::string> launcher)
    : extra_args_(std::move(extra_args)),
      launcher_(std::move(launcher)),
      data_dir_(make_temp_dir("tovu-service-test-")),
      database_(std::make_unique<TestDatabase>(data_dir_)),
      database_url_(database_->url()) {
  start();
}

// Reuses the other instance's directory and database URL without owning either, so this destructor
// neither removes the directory nor drops the database.
ServiceProcess::ServiceProcess(SharedStorage storage, std::vector<std::string> extra_args)
    : extra_args_(std::move(extra_args)),
      data_dir_(storage.with.data_dir()),
      database_url_(storage.with.database_url_),
      owns_data_dir_(false) {
  start();
}

void ServiceProcess::start() {
  std::vector<std::string> args = launcher_;
  // Port 0 lets the kernel pick a free port, which is why the real address has to be read back
  // from the output.
  const std::vector<std::string> service = {
      service_binary(), "--listen", "127.0.0.1:0", "--data-dir", data_dir_.string(),
      "--threads",      "2"};
  args.insert(args.end(), service.begin(), service.end());
  if (database_url_)
    args.insert(args.end(), {"--database-url", *database_url_});
  // A launcher's words come first, so posix_spawnp searches PATH for the launcher, and the service
  // becomes one of its arguments.
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  // argv points into `args`, which has to stay alive until the spawn returns.
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  const int spawned =
      ::posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error(std::string("cannot start tovu-service: ") + std::strerror(spawned));
  }
  try {
    base_url_ = read_listen_line(pipe_fds[0], std::chrono::seconds(20));
  } catch (...) {
    ::close(pipe_fds[0]);
    // A child that never reported its address is stopped here, so a failed start leaves no stray
    // process.
    stop();
    throw;
  }
  ::close(pipe_fds[0]);
}

int ServiceProcess::stop() {
  if (pid_ <= 0)
    return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Up to 100 polls 50 ms apart gives the service about 5 seconds to exit on SIGTERM before it is
  // killed.
  for (int waited = 0; waited < 100; ++waited) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // An exit caused by a signal has no exit code and is reported as -1.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill_and_reap(pid_);
  return -1;
}

void kill_and_reap(pid_t& pid) {
  if (pid <= 0)
    return;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

void ServiceProcess::kill_hard() {
  kill_and_reap(pid_);
}

void ServiceProcess::restart() {
  stop();
  // start() binds a new port and rewrites base_url_, so callers must read base_url() again after a
  // restart.
  start();
}

long ServiceProcess::resident_kib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmRSS for the service process");
}

ServiceProcess::~ServiceProcess() {
  // The process is stopped before the database is dropped, so no service connection is open during
  // the drop.
  stop();
  database_.reset();
  std::error_code ignored;
  if (owns_data_dir_)
    std::filesystem::remove_all(data_dir_, ignored);
}

int run_service_command(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> all = {service_binary()};
  // A command on a test service's data directory works on that service's database.
  const auto data_dir = std::find(args.begin(), args.end(), "--data-dir");
  if (data_dir != args.end() && data_dir + 1 != args.end()) {
    // The lookup matches the path exactly as the test passes it; when no database is registered,
    // no --database-url is added.
    if (auto url = database_url_of(*(data_dir + 1)))
      all.insert(all.end(), {"--database-url", *url});
  }
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  pid_t pid = -1;
  // Unlike start(), this does not search PATH, so the binary path must name a file.
  const int spawned = ::posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (spawned != 0) {
    ::close(pipe_fds[1]);
    throw std::runtime_error("cannot start tovu-service");
  }
  if (!input.empty() && ::write(pipe_fds[1], input.data(), input.size()) < 0) {
    ::close(pipe_fds[1]);
    throw std::runtime_error("cannot write to tovu-service");
  }
  ::close(pipe_fds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which may hold spaces: state is field 3, utime 14, stime 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  // Eleven words are discarded (fields 3 to 13), so the next two reads are utime and stime, in
  // clock ticks.
  for (int field = 3; field < 14; ++field)
    fields >> skipped;
  double user = 0;
  double system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

size_t open_descriptors(pid_t pid) {
  std::error_code ignored;
  // Errors are ignored, so a process that is gone yields an end iterator and a count of 0.
  std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", ignored);
  return static_cast<size_t>(std::distance(entries, std::filesystem::directory_iterator()));
}

namespace {

std::unique_ptr<db::Database> open_database(const std::filesystem::path& data_dir) {
  // With no registered URL this opens the SQLite file in the data directory, the same choice
  // TestDatabase::open makes.
  return db::open_database(database_url_of(data_dir), data_dir / "tovu.sqlite3");
}

}  // namespace

void run_sql(const std::filesystem::path& data_dir, const std::string& sql) {
  open_database(data_dir)->connection().exec_script(sql);
}

std::optional<std::string> sql_value(const std::filesystem::path& data_dir,
                                     const std::string& sql) {
  const auto row = open_database(data_dir)->connection().query_one(sql);
  if (!row)
    return std::nullopt;
  // The first column, whatever its name.
  return row->optional_text_at(0);
}

std::string sql_time_ago(std::chrono::system_clock::duration ago) {
  return "'" + db::to_timestamp(std::chrono::system_clock::now() - ago) + "'";
}

int64_t query_number(const std::filesystem::path& data_dir, const std::string& sql) {
  const auto value = sql_value(data_dir, sql);
  if (!value)
    throw std::runtime_error("no number from: " + sql);
  // stoll also throws when the value is not a number.
  return std::stoll(*value);
}

namespace {

std::vector<std::filesystem::path> mails(const std::filesystem::path& data_dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  // A missing outbox is ignored and counts as no mail.
  for (const auto& entry : std::filesystem::directory_iterator(data_dir / "outbox", ignored)) {
    if (entry.path().extension() == ".eml")
      files.push_back(entry.path());
  }
  // Sorting by file name gives the order wait_for_mail treats as delivery order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string wait_for_mail(const std::filesystem::path& data_dir, size_t count,
                          std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto files = mails(data_dir);
    // A count of 0 never matches, so it only returns "" after the timeout; count 2 returns the
    // second file, files[1].
    if (files.size() >= count && count > 0)
      return read_file(files[count - 1]);
    if (std::chrono::steady_clock::now() > deadline)
      return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

size_t mail_count(const std::filesystem::path& data_dir) {
  return mails(data_dir).size();
}

}  // namespace tovu::testing
