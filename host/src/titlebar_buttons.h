#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "host_log.h"
#include "platform/titlebar_controls.h"
#include "shell/handles.h"

namespace tovu {

inline constexpr std::string_view kTitlebarActionEvent = "titlebar-action";

// The title bar's sidebar, back and forward buttons: a press reaches every page as
// `titlebar-action` ("toggle-sidebar", "back", "forward"); the page enables back and forward.
// GTK lays the header bar out itself, so the macOS traffic-light inset and the vertical
// alignment of the buttons have no counterpart here; hover is the Linux controls' own.
class TitlebarButtons {
 public:
  TitlebarButtons(std::shared_ptr<platform::TitlebarControls> controls, LogSink log);

  // Installs the buttons into `window`. The first handle is kept; a later one is dropped.
  void setup(shell::Window& window, shell::AppHandle& app);
  // Safe from any thread: the work is posted to the main loop. Before setup, nothing happens.
  void set_nav_enabled(shell::AppHandle& app, bool back, bool forward);

  void on_sidebar() { emit("toggle-sidebar"); }
  void on_back() { emit("back"); }
  void on_forward() { emit("forward"); }
  void emit(std::string_view action);

 private:
  std::shared_ptr<platform::TitlebarControls> controls_;
  LogSink log_;
  std::atomic<shell::AppHandle*> app_{nullptr};
  std::atomic<bool> installed_{false};
};

}  // namespace tovu
