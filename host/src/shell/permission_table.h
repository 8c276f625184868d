#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::shell {

// Which pages may call which shell and plugin operations ("area:operation"). The host's own
// commands are not listed here: every page of the host's windows may call them.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // glob patterns matched against window labels
  bool local_only = true;            // only pages served by the host itself, never remote URLs
  std::set<std::string, std::less<>> operations;

  bool covers(std::string_view window_label, bool local_content) const;
  bool grants(std::string_view window_label, bool local_content, std::string_view operation) const;
};

}  // namespace tovu::shell
