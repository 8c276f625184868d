#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <future>
#include <thread>

#include "http/server.hpp"
#include "http_client.hpp"
#include "raw_connection.hpp"
#include "service_process.hpp"

namespace tovu::testing {
namespace {

using namespace std::chrono_literals;

// Waits until the process holds at least `count` descriptors (it has taken what it will).
void wait_for_descriptors(pid_t pid, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (open_descriptors(pid) < count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(open_descriptors(pid), count);
}

// The share of one core the process uses over a few seconds. A spinning accept loop uses all
// of it; an idle service next to nothing.
double core_share(pid_t pid) {
  const double before = cpu_seconds(pid);
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(3s);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
  return (cpu_seconds(pid) - before) / wall.count();
}

std::vector<RawConnection> open_silent(const std::string& base_url, size_t count) {
  std::vector<RawConnection> connections;
  for (size_t i = 0; i < count; ++i)
    connections.emplace_back(base_url);
  return connections;
}

// The service under 256 descriptors (which leave room for 224 connections) with 300 silent
// clients: it idles instead of spinning, and serves a waiting client once others leave.
TEST(ConnectionLimits, AtTheCeilingTheServiceIdlesAndServesOnceClientsLeave) {
  ServiceProcess service({}, {"prlimit", "--nofile=256:256", "--"});
  auto silent = open_silent(service.base_url(), 300);
  wait_for_descriptors(service.pid(), 224);
  EXPECT_LT(core_share(service.pid()), 0.10);

  auto waiting = std::async(std::launch::async, [&] {
    return http_request("GET", service.base_url() + "/api/health").status;
  });
  while (silent.size() > 150)
    silent.pop_back();
  EXPECT_EQ(waiting.get(), 200);
}

// With the ceiling above what the descriptors allow, accept runs out of descriptors: it pauses
// and tries again rather than failing in a loop, and serves again once descriptors free up.
TEST(ConnectionLimits, OutOfDescriptorsAcceptingPausesInsteadOfSpinning) {
  int port_pipe[2];
  ASSERT_EQ(::pipe(port_pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(port_pipe[0]);
    const rlimit low{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &low);
    try {
      http::Router router;
      router.get("/api/health", [](http::Request&) { return http::Response::json({{"ok", 1}}); });
      http::ServerOptions options;
      options.port = 0;
      options.threads = 2;
      options.max_connections = 10'000;
      http::Server server(options, std::move(router));
      const uint16_t port = server.port();
      if (::write(port_pipe[1], &port, sizeof port) != sizeof port)
        ::_exit(1);
      server.run();
      ::_exit(0);
    } catch (...) {
      ::_exit(1);
    }
  }
  ::close(port_pipe[1]);
  uint16_t port = 0;
  ASSERT_EQ(::read(port_pipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  ::close(port_pipe[0]);
  const std::string base_url = "http://127.0.0.1:" + std::to_string(port);

  auto silent = open_silent(base_url, 100);
  wait_for_descriptors(child, 60);
  EXPECT_LT(core_share(child), 0.10);
  silent.clear();
  EXPECT_EQ(http_request("GET", base_url + "/api/health").status, 200);

  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace tovu::testing
