#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/json.h"

namespace tovu::shell {

// A webview window of the shell, reached by its label.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual std::string title() const = 0;
  // Size of the window in logical pixels, title bar included.
  virtual std::pair<int, int> size() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_focus() = 0;
  virtual void unminimize() = 0;
  // Sends a named event to this window's page (queued until the page is ready).
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

// The running application as the host's code sees it: windows by label, events to every page,
// work posted to the main loop (safe from any thread) and quitting.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual Window* window(std::string_view label) = 0;
  virtual void emit(std::string_view event, const Json& payload) = 0;
  virtual void post(std::function<void()> task) = 0;
  virtual void quit() = 0;
};

}  // namespace tovu::shell
