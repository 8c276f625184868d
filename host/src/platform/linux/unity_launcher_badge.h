#pragma once

#include "platform/launcher_badge.h"

namespace tovu::platform {

// The freedesktop launcher-entry badge: a `com.canonical.Unity.LauncherEntry` `Update` signal on
// the session bus for the application's desktop entry (docks and panels that show badges listen
// to it): a count for a number, `urgent` for any other text such as "●". A non-empty badge also
// sets the window's urgency hint. The desktop entry is named after the running application's id,
// which every window manager shows somehow.
class UnityLauncherBadge final : public LauncherBadge {
 public:
  void set_badge(shell::Window& window, const std::optional<std::string>& label) override;
};

}  // namespace tovu::platform
