#pragma once

#include "platform/titlebar_look.h"

namespace tovu::platform {

// The header bar's background through the window's CSS provider, and GTK's dark or light theme
// variant for the window's native controls.
class GtkTitlebarLook final : public TitlebarLook {
 public:
  void apply(shell::Window& window, const TitlebarColor& color) override;
};

}  // namespace tovu::platform
