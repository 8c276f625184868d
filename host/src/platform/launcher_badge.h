#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/handles.h"

namespace tovu::platform {

// The badge on the application's launcher icon ("3", "●"); nothing clears it. The text is shown
// as the client sends it: not trimmed, shortened or checked. A non-empty badge also asks for the
// user's attention on `window`.
class LauncherBadge {
 public:
  virtual ~LauncherBadge() = default;
  virtual void set_badge(shell::Window& window, const std::optional<std::string>& label) = 0;
};

// Records each badge it was given; for tests.
class RecordingLauncherBadge final : public LauncherBadge {
 public:
  void set_badge(shell::Window& /*window*/, const std::optional<std::string>& label) override {
    badges.push_back(label);
  }
  std::vector<std::optional<std::string>> badges;
};

}  // namespace tovu::platform
