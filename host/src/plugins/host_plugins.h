#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_log.h"
#include "plugins/deep_link.h"
#include "plugins/plugin_settings.h"
#include "plugins/updater_plugin.h"
#include "shell/plugin_registry.h"

namespace tovu::plugins {

// What the plugins need from the desktop (given by the layer that owns the platform).
struct PluginServices {
  std::function<bool(const std::string& url)> open_url;
  std::filesystem::path store_directory;        // where the page's store names resolve
  LogSink log;                                  // the host's log file, for the page's records
  UpdaterConfig updater;                        // the updater's resolved settings
  std::shared_ptr<const DeepLinks> deep_links;  // the links the application was opened with
};

// The eight plugins in their registration order: updater, store, process, notification,
// window-state, opener, deep-link, log. Their settings come from the configuration record when
// the application is built (plugin_config). Operations are added as each service is built; a
// call to one not yet present is an unknown command.
std::vector<shell::Plugin> host_plugins(PluginServices services);

// Each configured plugin's settings by plugin name, as the configuration record carries them.
std::map<std::string, shell::Json, std::less<>> plugin_config(const PluginSettings& settings);

// True for URLs the opener hands to the desktop: absolute http, https, mailto or tel URLs.
bool openable_url(const std::string& url);

}  // namespace tovu::plugins
