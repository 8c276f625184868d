#pragma once

#include <filesystem>
#include <string>

#include "shell/plugin_registry.h"

namespace tovu::plugins {

// The updater's settings, resolved once at start.
struct UpdaterConfig {
  std::string endpoint;  // template with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;    // Base64 of the two-line minisign public-key text
  std::string current_version;
  std::filesystem::path executable;  // the running executable (read before any install)
};

// The event that reports download progress to the page.
inline constexpr std::string_view kUpdaterDownloadEvent = "updater://download";

// `updater:check|download|install|download_and_install`. HTTP goes through libsoup on the GLib
// main loop, so replies and progress events are produced on the main thread with no worker.
shell::Plugin updater_plugin(UpdaterConfig config);

// The path of the running executable: /proc/self/exe's target.
std::filesystem::path running_executable();

}  // namespace tovu::plugins
