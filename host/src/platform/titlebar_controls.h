#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "shell/handles.h"

namespace tovu::platform {

enum class TitlebarAction { toggle_sidebar, back, forward };

// The three navigation buttons in a window's title bar: sidebar, back, forward.
class TitlebarControls {
 public:
  virtual ~TitlebarControls() = default;
  // Adds the buttons; a press calls `on_press` on the main thread. False when the window has no
  // native title bar (then nothing is installed).
  virtual bool install(shell::Window& window, std::function<void(TitlebarAction)> on_press) = 0;
  // Main thread only. The sidebar button is never disabled.
  virtual void set_enabled(bool back, bool forward) = 0;
};

// Records installs and states, and presses on request; for tests.
class RecordingTitlebarControls final : public TitlebarControls {
 public:
  bool install(shell::Window& /*window*/, std::function<void(TitlebarAction)> on_press) override {
    ++installs;
    press = std::move(on_press);
    return installable;
  }
  void set_enabled(bool back, bool forward) override { states.emplace_back(back, forward); }

  bool installable = true;
  int installs = 0;
  std::function<void(TitlebarAction)> press;
  std::vector<std::pair<bool, bool>> states;
};

}  // namespace tovu::platform
