#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin_registry.h"

namespace tovu::plugins {

// What a relaunch starts: the executable and the argument vector (argv[0] included).
struct Relaunch {
  std::string executable;
  std::vector<std::string> argv;
};

// The running process's own: /proc/self/exe (the file now at that path, so that a relaunch after
// an update starts the new executable) and /proc/self/cmdline. Empty executable on failure.
Relaunch current_process();

// The path in a /proc/<pid>/exe link: the kernel marks a file replaced since it started with
// " (deleted)"; the path is what should start again.
std::string executable_path(std::string_view link_text);

// The NUL-separated arguments of /proc/<pid>/cmdline.
std::vector<std::string> split_cmdline(std::string_view bytes);

// Starts `relaunch` once this process has ended, so that the new instance does not find the old
// one still holding the application's bus name. False when it cannot be arranged.
bool relaunch_after_exit(const Relaunch& relaunch);

// `process:exit {code?}` and `process:restart {}`: the application quits; for a restart the
// executable starts again with the same arguments once this process is gone.
shell::Plugin process_plugin(std::function<bool()> arrange_relaunch);

}  // namespace tovu::plugins
