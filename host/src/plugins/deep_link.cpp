#include "plugins/deep_link.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace tovu::plugins {

DeepLinks::DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {
  for (auto& scheme : schemes_) {
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return g_ascii_tolower(c); });
  }
}

std::vector<std::string> DeepLinks::accepted(const std::vector<std::string>& uris) const {
  std::vector<std::string> out;
  for (const auto& uri : uris) {
    // g_uri_peek_scheme answers the scheme in lower case, or null for anything not a URI.
    const char* scheme = g_uri_peek_scheme(uri.c_str());
    if (scheme != nullptr &&
        std::find(schemes_.begin(), schemes_.end(), scheme) != schemes_.end()) {
      out.push_back(uri);
    }
  }
  return out;
}

void DeepLinks::opened(shell::AppHandle& app, const std::vector<std::string>& uris,
                       bool at_launch) {
  auto urls = accepted(uris);
  if (urls.empty()) {
    return;
  }
  // The page asks for the links that started the application once it has booted; an event for
  // them as well would take it there twice.
  if (at_launch) {
    launch_urls_ = std::move(urls);
    return;
  }
  app.emit(kDeepLinkEvent, urls);
}

shell::Plugin deep_link_plugin(std::shared_ptr<const DeepLinks> links) {
  shell::Plugin plugin{.name = "deep-link"};
  plugin.operations["get_current"] = [links](const shell::Json&, shell::CallContext&,
                                             shell::ReplyFn reply) {
    const auto& urls = links->launch_urls();
    reply(shell::BridgeReply::success(urls.empty() ? shell::Json(nullptr) : shell::Json(urls)));
  };
  return plugin;
}

}  // namespace tovu::plugins
