/*
 * Runs a private redis-server child on a loopback port found free at construction, with its log in
 * a temporary directory removed on destruction. start spawns the child and sends PING every 20 ms
 * for up to 20 s, reaping the child to report an early exit. stop hands the pid to kill_and_reap.
 * run opens a new connection for each command, and shared_url returns TOVU_TEST_REDIS_URL when it
 * is set and non-empty.
 */
#include "redis_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "redis/connection.hpp"
#include "service_process.hpp"

extern char** environ;

namespace tovu::testing {

namespace {

// A port nobody listens on now: the kernel's choice for a socket bound to port 0.
uint16_t free_loopback_port() {
  // Binding to port 0 lets the kernel choose, and the socket is closed before returning so
  // redis-server can bind the port.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// Only the port is set; every other endpoint field keeps its default.
redis::Endpoint local_endpoint(uint16_t port) {
  redis::Endpoint endpoint;
  endpoint.port = port;
  return endpoint;
}

}  // namespace

RedisServer::RedisServer() : port_(free_loopback_port()), dir_(make_temp_dir("tovu-redis-")) {
  start();
}

RedisServer::~RedisServer() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string RedisServer::url() const {
  return "redis://127.0.0.1:" + std::to_string(port_);
}

void RedisServer::start() {
  // start does nothing while pid_ holds a running child.
  if (pid_ > 0)
    return;
  // An empty --save value and --appendonly no keep Redis from writing data to disk, so only the
  // log goes to dir_.
  std::vector<std::string> args = {"redis-server",
                                   "--port",
                                   std::to_string(port_),
                                   "--bind",
                                   "127.0.0.1",
                                   "--save",
                                   "",
                                   "--appendonly",
                                   "no",
                                   "--dir",
                                   dir_.string(),
                                   "--logfile",
                                   (dir_ / "redis.log").string()};
  // argv points into the strings in args, which stay alive through the spawn. The list ends with
  // nullptr, as exec requires.
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  // posix_spawnp searches PATH for redis-server and returns an error number rather than setting
  // errno.
  if (const int failed =
          ::posix_spawnp(&pid_, "redis-server", nullptr, nullptr, argv.data(), environ);
      failed != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start redis-server");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      // While the server is still starting, the connection fails with ConnectionError, which is
      // caught so the loop retries.
      if (run({"PING"}).text == "PONG")
        return;
    } catch (const redis::ConnectionError&) {
      // not listening yet
    }
    int status = 0;
    // WNOHANG checks without blocking whether the child has exited, so a server that dies at start
    // fails at once rather than after 20 s.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("redis-server exited at start; see " +
                               (dir_ / "redis.log").string());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout the child is killed before throwing, so no server is left running.
  stop();
  throw std::runtime_error("redis-server did not answer");
}

void RedisServer::stop() {
  kill_and_reap(pid_);
}

redis::Reply RedisServer::run(const std::vector<std::string>& command) const {
  // Each command gets a new connection with a 5 s limit, so nothing is kept open between calls.
  redis::Connection connection(local_endpoint(port_), std::chrono::seconds(5));
  return connection.run(command);
}

std::optional<std::string> RedisServer::shared_url() {
  const char* url = std::getenv("TOVU_TEST_REDIS_URL");
  if (url == nullptr || *url == '\0')
    return std::nullopt;
  return std::string(url);
}

}  // namespace tovu::testing
