/*
 * Builds the host's plugin list from the desktop services it is handed and the per-plugin settings
 * record, and decides which URLs the opener may pass on. Each plugin comes from its own factory
 * with one service moved in, so host_plugins consumes its PluginServices. The opener checks its
 * argument first, then openable_url, then the desktop callback, and replies once on each path.
 */
#include "plugins/host_plugins.h"

#include <glib.h>

#include "plugins/log_plugin.h"
#include "plugins/process_plugin.h"
#include "plugins/store_plugin.h"
#include "plugins/web_notifications.h"

namespace tovu::plugins {
namespace {

using shell::BridgeReply;
using shell::CallContext;
using shell::Json;
using shell::Plugin;
using shell::ReplyFn;

// Copies each view into a JSON array of strings in the same order; an empty list gives [].
Json strings(const std::vector<std::string_view>& values) {
  Json out = Json::array();
  for (const auto v : values) {
    out.push_back(v);
  }
  return out;
}

Plugin opener(std::function<bool(const std::string&)> open_url) {
  Plugin plugin{.name = "opener"};
  plugin.operations["open"] = [open_url](const Json& args, CallContext&, ReplyFn reply) {
    const auto url = args.find("url");
    if (url == args.end() || !url->is_string()) {
      reply(
          BridgeReply::failure("invalid args `url` for command `opener:open`: expected a string"));
      return;
    }
    const auto& text = url->get_ref<const std::string&>();
    if (!openable_url(text)) {
      reply(BridgeReply::failure("opener:open accepts only http, https, mailto and tel URLs"));
      return;
    }
    // An empty callback is refused the same way as one that reports it could not start anything.
    if (!open_url || !open_url(text)) {
      reply(BridgeReply::failure("no application could be started for the URL"));
      return;
    }
    reply(BridgeReply::success(nullptr));
  };
  return plugin;
}

}  // namespace

bool openable_url(const std::string& url) {
  if (url.empty() || url.front() == '-') {
    return false;
  }
  // g_uri_parse accepts only absolute URIs, so a relative reference such as "/path" fails here.
  // The parsed object is released once below, after the scheme and host have been read.
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) {
    return false;
  }
  const std::string scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool web = scheme == "http" || scheme == "https";
  // http and https need a non-empty host, so "https:foo" is refused, while mailto and tel need
  // none, so "mailto:a@b" passes.
  const bool ok =
      (web && host != nullptr && *host != '\0') || scheme == "mailto" || scheme == "tel";
  g_uri_unref(parsed);
  return ok;
}

std::vector<shell::Plugin> host_plugins(PluginServices services) {
  std::vector<Plugin> plugins;
  plugins.push_back(updater_plugin(std::move(services.updater)));
  plugins.push_back(store_plugin(std::make_shared<KvStores>(services.store_directory)));
  plugins.push_back(process_plugin([] { return relaunch_after_exit(current_process()); }));
  plugins.push_back(notification_plugin(&post_web_notification));
  // window-state is registered with no operations; its settings still appear in plugin_config.
  plugins.push_back({.name = "window-state"});
  plugins.push_back(opener(std::move(services.open_url)));
  plugins.push_back(deep_link_plugin(std::move(services.deep_links)));
  plugins.push_back(log_plugin(std::move(services.log)));
  return plugins;
}

std::map<std::string, Json, std::less<>> plugin_config(const PluginSettings& s) {
  return {
      {"updater",
       {{"endpoints", s.updater.endpoints},
        {"pubkey", s.updater.pubkey},
        {"windows", {{"installMode", s.updater.windows_install_mode}}}}},
      {"window-state",
       {{"stateFlags", s.window_state.all_state_flags ? "all" : "none"},
        {"denylist", strings(s.window_state.excluded_windows)}}},
      {"deep-link", {{"desktop", {{"schemes", strings(s.deep_link.desktop_schemes)}}}}},
      {"log", {{"level", s.log.level}, {"target", s.log.target}, {"console", s.log.console}}},
  };
}

}  // namespace tovu::plugins
