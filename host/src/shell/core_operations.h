#pragma once

#include <vector>

#include "shell/plugin_registry.h"

namespace tovu::shell {

struct ShellConfig;

// The shell's own operation areas ("app", "window", "event") as the page reaches them through
// the bridge. Which of them a page may call is the capability's decision.
std::vector<Plugin> core_operations(const ShellConfig& config);

}  // namespace tovu::shell
