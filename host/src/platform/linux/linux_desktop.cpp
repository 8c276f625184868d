/*
 * Builds the Linux Desktop from a fresh instance of each GTK, GIO, X11 or D-Bus implementation,
 * one per feature, each in a shared pointer so several owners can hold it. Every call builds new
 * instances.
 */
#include "platform/linux/linux_desktop.h"

#include "platform/linux/gio_chat_notifier.h"
#include "platform/linux/gtk_titlebar_controls.h"
#include "platform/linux/gtk_titlebar_look.h"
#include "platform/linux/session_idle_clock.h"
#include "platform/linux/unity_launcher_badge.h"
#include "platform/linux/xdg_native_url_launcher.h"

namespace tovu::platform {

Desktop linux_desktop() {
  return {
      .badge = std::make_shared<UnityLauncherBadge>(),
      .idle = std::make_shared<SessionIdleClock>(),
      .native_urls = std::make_shared<XdgNativeUrlLauncher>(),
      .titlebar_look = std::make_shared<GtkTitlebarLook>(),
      .titlebar_controls = std::make_shared<GtkTitlebarControls>(),
      .notifier = std::make_shared<GioChatNotifier>(),
  };
}

}  // namespace tovu::platform
