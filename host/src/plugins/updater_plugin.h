#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "plugins/install_kind.h"
#include "shell/plugin_registry.h"

namespace tovu::plugins {

// The updater's settings, resolved once at start.
struct UpdaterConfig {
  std::string endpoint;  // template with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;    // Base64 of the two-line minisign public-key text
  std::string current_version;
  std::filesystem::path executable;  // the running executable (read before any install)
  InstallKind install_kind = InstallKind::executable;
  std::filesystem::path package_directory;  // where a system install's new package is saved
  // Hands a saved package (a file: URI) to the desktop's installer; true when one took it.
  std::function<bool(const std::string& uri)> open_package;
};

// The header that tells the update endpoint which kind of package this install takes.
inline constexpr std::string_view kInstallKindHeader = "X-Tovu-Install-Kind";

// The event that reports download progress to the page.
inline constexpr std::string_view kUpdaterDownloadEvent = "updater://download";

// `updater:check|download|install|download_and_install`. An install of the user's own copy
// replaces the executable; a system install saves the verified Debian package and hands it to the
// desktop's package installer, answering the package's path, whether an installer took it, and
// the command that installs it otherwise (the host never asks for a password itself). HTTP goes
// through libsoup on the GLib main loop, so replies and progress events are produced on the main
// thread with no worker.
shell::Plugin updater_plugin(UpdaterConfig config);

// The path of the running executable: /proc/self/exe's target.
std::filesystem::path running_executable();

// `$XDG_CACHE_HOME/<app id>/updates/`: where a system install's new package is saved.
std::filesystem::path default_package_directory(std::string_view app_id);

}  // namespace tovu::plugins
