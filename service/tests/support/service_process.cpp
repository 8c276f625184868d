#include "service_process.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tovu::testing {

std::filesystem::path make_temp_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return pattern;
}

namespace {

// Reads the "listening on http://..." line that the service prints once bound.
std::string read_listen_line(int fd, std::chrono::seconds timeout) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, 100) <= 0)
      continue;
    char chunk[256];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0)
      break;
    seen.append(chunk, static_cast<size_t>(got));
    const size_t marker = seen.find("listening on ");
    const size_t end = seen.find('\n', marker);
    if (marker != std::string::npos && end != std::string::npos)
      return seen.substr(marker + 13, end - marker - 13);
  }
  throw std::runtime_error("tovu-service did not start: " + seen);
}

}  // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> extra_args)
    : data_dir_(make_temp_dir("tovu-service-test-")) {
  std::vector<std::string> args = {
      TOVU_SERVICE_BIN, "--listen", "127.0.0.1:0", "--data-dir", data_dir_.string(),
      "--threads",      "2"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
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
      ::posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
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
  for (int waited = 0; waited < 100; ++waited) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

ServiceProcess::~ServiceProcess() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(data_dir_, ignored);
}

}  // namespace tovu::testing
