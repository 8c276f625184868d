/*
 * Holds plugins in a vector in registration order and resolves "plugin:operation" names by a
 * linear search on the plugin name, then a map lookup on the rest.
 */
#include "shell/plugin_registry.h"

#include <stdexcept>

namespace tovu::shell {

void PluginRegistry::add(Plugin plugin) {
  // A colon in a plugin name would make the split in find_operation ambiguous.
  if (plugin.name.empty() || plugin.name.find(':') != std::string::npos) {
    throw std::invalid_argument("invalid plugin name: " + plugin.name);
  }
  if (find(plugin.name) != nullptr) {
    throw std::invalid_argument("plugin registered twice: " + plugin.name);
  }
  // Pointers returned by find and find_operation point into this vector, so they stay valid only
  // until the next add.
  plugins_.push_back(std::move(plugin));
}

const Plugin* PluginRegistry::find(std::string_view name) const {
  for (const auto& plugin : plugins_) {
    if (plugin.name == name) {
      return &plugin;
    }
  }
  return nullptr;
}

const OperationFn* PluginRegistry::find_operation(std::string_view qualified_name) const {
  const auto colon = qualified_name.find(':');
  if (colon == std::string_view::npos) {
    return nullptr;
  }
  const Plugin* plugin = find(qualified_name.substr(0, colon));
  if (plugin == nullptr) {
    return nullptr;
  }
  // Only the first colon splits: "fs:read:all" looks for operation "read:all" in plugin "fs".
  const auto it = plugin->operations.find(qualified_name.substr(colon + 1));
  return it == plugin->operations.end() ? nullptr : &it->second;
}

}  // namespace tovu::shell
