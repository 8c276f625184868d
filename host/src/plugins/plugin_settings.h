#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovu::plugins {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // Base64 of the two-line minisign public-key text
  std::string_view windows_install_mode;
};

struct DeepLinkSettings {
  std::vector<std::string_view> desktop_schemes;
};

struct LogSettings {
  std::string_view level;   // records below it are dropped
  std::string_view target;  // the application's log directory, default file name
  bool console = false;
};

struct WindowStateSettings {
  bool all_state_flags = true;
  std::vector<std::string_view> excluded_windows;
};

// The plugins' part of the configuration record.
struct PluginSettings {
  UpdaterSettings updater;
  DeepLinkSettings deep_link;
  LogSettings log;
  WindowStateSettings window_state;
};

}  // namespace tovu::plugins
