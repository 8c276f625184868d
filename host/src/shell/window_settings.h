#pragma once

#include <cstdint>
#include <string_view>

namespace tovu::shell {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
};

// One entry of the configuration's window list. Settings with no meaning on this desktop (accept
// first mouse, link preview, autofill) are not carried.
struct WindowSettings {
  std::string_view label;
  std::string_view page;   // path of the embedded page the webview opens
  std::string_view title;  // the window's title for the desktop; not drawn in the title bar
  int width = 0;
  int height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focused = true;
  bool decorations = true;
  bool title_hidden = true;
  Rgba background;                  // also the title bar's colour until the page sets its own
  bool file_drop_handling = false;  // off: drops reach the page as web drag-and-drop events
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool zoom_hotkeys = false;
};

}  // namespace tovu::shell
