#pragma once

#include "platform/idle_clock.h"

namespace tovu::platform {

// Idle time of the session: the X server's screen-saver extension on X11, GNOME's idle monitor
// over D-Bus on Wayland; anything else cannot tell (negative).
class SessionIdleClock final : public IdleClock {
 public:
  double idle_seconds() override;
};

}  // namespace tovu::platform
