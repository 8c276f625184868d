#pragma once

#include "platform/native_url_launcher.h"

namespace tovu::platform {

// Runs `xdg-open URL` (the URL its only argument, no shell, the host's standard streams) and
// waits: true on exit status 0.
class XdgNativeUrlLauncher final : public NativeUrlLauncher {
 public:
  bool launch(const std::string& url) override;
};

}  // namespace tovu::platform
