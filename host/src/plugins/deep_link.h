#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/handles.h"
#include "shell/plugin_registry.h"

namespace tovu::plugins {

// The event that carries links into the application to the page: an array of URL texts.
inline constexpr std::string_view kDeepLinkEvent = "deep-link";

// Links into the application (`tovu:` URLs): the ones that launched it are kept for the page to
// ask for; every set opened while it runs is sent to the page as one event.
class DeepLinks {
 public:
  explicit DeepLinks(std::vector<std::string> schemes);

  // The URLs among `uris` whose scheme is one of ours, in their order.
  std::vector<std::string> accepted(const std::vector<std::string>& uris) const;

  // The desktop asked the application to open `uris`; `at_launch` when they started it.
  void opened(shell::AppHandle& app, const std::vector<std::string>& uris, bool at_launch);

  // The accepted URLs the application was launched with (empty when none).
  const std::vector<std::string>& launch_urls() const { return launch_urls_; }

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> launch_urls_;
};

// `deep-link:get_current` → the launch URLs, or null when there were none.
shell::Plugin deep_link_plugin(std::shared_ptr<const DeepLinks> links);

}  // namespace tovu::plugins
