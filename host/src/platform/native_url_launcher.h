#pragma once

#include <string>
#include <vector>

namespace tovu::platform {

// Hands a URL to whichever installed application claims its scheme and waits for the handover.
class NativeUrlLauncher {
 public:
  virtual ~NativeUrlLauncher() = default;
  // True when the desktop's launcher ran and exited with success.
  virtual bool launch(const std::string& url) = 0;
};

// Records each URL and answers `result`; for tests.
class RecordingNativeUrlLauncher final : public NativeUrlLauncher {
 public:
  bool launch(const std::string& url) override {
    launched.push_back(url);
    return result;
  }
  bool result = true;
  std::vector<std::string> launched;
};

}  // namespace tovu::platform
