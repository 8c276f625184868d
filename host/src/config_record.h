#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/plugin_settings.h"
#include "shell/application.h"
#include "shell/asset_map.h"
#include "shell/window_settings.h"

namespace tovu {

struct UrlType {
  std::string_view name;
  std::string_view scheme;
};

// Who the application is: name, version, identifier, the desktop entry's URL type, icons.
struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;  // reverse-domain; names the D-Bus service and XDG directories
  std::string_view executable_name;
  std::string_view display_name;
  std::string_view microphone_usage;
  UrlType url_type;
  std::vector<std::string_view> icons;
};

struct BuildSettings {
  std::string_view frontend_dist;  // the client's build output, embedded at compile time
  std::string_view dev_url;        // development builds only
};

// Everything about the host that is settled before it runs. Built once per run, immutable after.
struct ConfigRecord {
  Identity identity;
  BuildSettings build;
  std::vector<shell::WindowSettings> windows;
  plugins::PluginSettings plugins;
  shell::Capability capability;  // what the main window's pages may call
  const shell::AssetMap* assets = nullptr;

  shell::ShellConfig shell_config() const;
};

// Builds and checks the record; throws when the compiled-in data is inconsistent (no entry page,
// a malformed update key). The run stops with status 101 in that case.
ConfigRecord build_config_record();

// The updater's endpoint template: the TOVU_UPDATE_ENDPOINT setting, else the service's own
// `<service_url>/api/desktop/updates/{{target}}-{{arch}}/{{current_version}}`.
std::string update_endpoint(std::string_view service_url);

// The updater's public key (Base64 of the two-line minisign public-key text): the
// TOVU_UPDATE_PUBKEY setting, else the built-in key. Throws std::runtime_error when malformed.
std::string update_pubkey();

// The running version, as the record carries it.
inline constexpr std::string_view kAppVersion = "1.0.34";

// The application's reverse-domain identifier.
inline constexpr std::string_view kAppId = "app.tovu.Desktop";

// The main window's label.
inline constexpr std::string_view kMainWindowLabel = "main";

}  // namespace tovu
