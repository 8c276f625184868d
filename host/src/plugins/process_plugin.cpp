#include "plugins/process_plugin.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <utility>

namespace tovu::plugins {
namespace {

using shell::BridgeReply;
using shell::Json;

constexpr std::string_view kDeletedMark = " (deleted)";

}  // namespace

std::string executable_path(std::string_view link_text) {
  if (link_text.ends_with(kDeletedMark)) {
    link_text.remove_suffix(kDeletedMark.size());
  }
  return std::string(link_text);
}

std::vector<std::string> split_cmdline(std::string_view bytes) {
  std::vector<std::string> argv;
  while (!bytes.empty()) {
    const auto end = bytes.find('\0');
    argv.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) {
      break;
    }
    bytes.remove_prefix(end + 1);
  }
  return argv;
}

Relaunch current_process() {
  Relaunch relaunch;
  std::string link(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", link.data(), link.size());
  if (n > 0) {
    link.resize(static_cast<std::size_t>(n));
    relaunch.executable = executable_path(link);
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  relaunch.argv = split_cmdline(bytes.str());
  if (relaunch.argv.empty()) {
    relaunch.argv.push_back(relaunch.executable);
  }
  return relaunch;
}

bool relaunch_after_exit(const Relaunch& relaunch) {
  if (relaunch.executable.empty()) {
    return false;
  }
  // Everything the child needs is prepared before fork: after it, in a process with threads,
  // the child may only make system calls until exec.
  std::vector<char*> argv;
  for (const auto& arg : relaunch.argv) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  const int parent = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
  if (parent < 0) {
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(parent);
    return false;
  }
  if (child == 0) {
    // Detach into a session of its own, so the ending of the old process's group spares it; hold
    // none of its descriptors (its bus connection among them); wait for it to end.
    ::setsid();
    ::close_range(3, parent - 1, 0);
    ::close_range(parent + 1, ~0U, 0);
    pollfd wait{.fd = parent, .events = POLLIN, .revents = 0};
    while (::poll(&wait, 1, -1) < 0) {
    }
    ::close(parent);
    ::execv(relaunch.executable.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(parent);
  return true;
}

shell::Plugin process_plugin(std::function<bool()> arrange_relaunch) {
  shell::Plugin plugin{.name = "process"};
  plugin.operations["exit"] = [](const Json&, shell::CallContext& context, shell::ReplyFn reply) {
    reply(BridgeReply::success(nullptr));
    context.app.quit();
  };
  plugin.operations["restart"] = [arrange = std::move(arrange_relaunch)](
                                     const Json&, shell::CallContext& context,
                                     shell::ReplyFn reply) {
    if (!arrange || !arrange()) {
      reply(BridgeReply::failure("the application cannot be started again"));
      return;
    }
    reply(BridgeReply::success(nullptr));
    context.app.quit();
  };
  return plugin;
}

}  // namespace tovu::plugins
