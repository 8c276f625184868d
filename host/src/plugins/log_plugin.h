#pragma once

#include "host_log.h"
#include "shell/plugin_registry.h"

namespace tovu::plugins {

// The target of the page's own records in the host's log.
inline constexpr std::string_view kPageLogTarget = "webview";

// `log:log {level, message}`: the page's records go to `sink` with the target "webview";
// levels are "trace", "debug", "info", "warn" and "error", and records below Info are dropped.
shell::Plugin log_plugin(LogSink sink);

}  // namespace tovu::plugins
