#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/titlebar_controls.h"

namespace tovu::platform {

// Three flat buttons at the start of the main window's header bar (sidebar-show, go-previous,
// go-next symbolic icons) with tooltips and accessible names. Their tints and the hover
// background come from the window's title-bar style (classes `tovu-nav`, `tovu-hover`).
class GtkTitlebarControls final : public TitlebarControls {
 public:
  bool install(shell::Window& window, std::function<void(TitlebarAction)> on_press) override;
  void set_enabled(bool back, bool forward) override;

 private:
  static void on_clicked(GtkButton* button, gpointer self);
  static gboolean on_enter(GtkWidget* button, GdkEvent* event, gpointer self);
  static gboolean on_leave(GtkWidget* button, GdkEvent* event, gpointer self);

  std::function<void(TitlebarAction)> on_press_;
  GtkWidget* sidebar_ = nullptr;  // owned by the header bar, which lives as long as the process
  GtkWidget* back_ = nullptr;
  GtkWidget* forward_ = nullptr;
};

}  // namespace tovu::platform
