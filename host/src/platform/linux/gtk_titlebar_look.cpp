/*
 * Colours the main window's header bar, switches GTK's dark theme preference to match, then
 * redraws; any window that is not a MainWindow is left unchanged.
 */
#include "platform/linux/gtk_titlebar_look.h"

#include "shell/main_window.h"

namespace tovu::platform {

void GtkTitlebarLook::apply(shell::Window& window, const TitlebarColor& color) {
  auto* main = dynamic_cast<shell::MainWindow*>(&window);
  if (main == nullptr) {
    return;
  }
  main->set_titlebar_color(color.r, color.g, color.b, color.dark);
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(main->gtk_window()));
  g_object_set(settings, "gtk-application-prefer-dark-theme", color.dark ? TRUE : FALSE, nullptr);
  gtk_widget_queue_draw(GTK_WIDGET(main->gtk_window()));
}

}  // namespace tovu::platform
