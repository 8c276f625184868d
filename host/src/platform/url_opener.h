#pragma once

#include <string>
#include <vector>

namespace tovu::platform {

// Hands a URL to the desktop's default handler for its scheme.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Starts the handler without waiting for it; false when it could not be started.
  virtual bool open(const std::string& url) = 0;
};

// Records what it was asked to open; for tests.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

}  // namespace tovu::platform
