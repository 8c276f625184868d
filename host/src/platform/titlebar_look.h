#pragma once

#include <vector>

#include "shell/handles.h"

namespace tovu::platform {

// Red, green and blue from 0 to 255 (not clamped: the desktop clamps what it cannot show).
struct TitlebarColor {
  double r = 0;
  double g = 0;
  double b = 0;
  bool dark = true;  // dark bar with light symbols; false: light bar with dark symbols
};

// The colour and light or dark variant of a window's title bar, applied at once.
class TitlebarLook {
 public:
  virtual ~TitlebarLook() = default;
  // A window without a native title bar is left alone.
  virtual void apply(shell::Window& window, const TitlebarColor& color) = 0;
};

// Records what it was asked to apply; for tests.
class RecordingTitlebarLook final : public TitlebarLook {
 public:
  void apply(shell::Window& /*window*/, const TitlebarColor& color) override {
    applied.push_back(color);
  }
  std::vector<TitlebarColor> applied;
};

}  // namespace tovu::platform
