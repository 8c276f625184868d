/*
 * Reports session idle time in seconds: the X screen-saver extension when GDK runs on X11,
 * otherwise GNOME's Mutter idle monitor over the session bus. Every failure path returns -1.
 */
#include "platform/linux/session_idle_clock.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#ifdef GDK_WINDOWING_X11
#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>
#endif

namespace tovu::platform {
namespace {

constexpr double kCannotTell = -1.0;
constexpr int kIdleMonitorTimeoutMs = 500;

#ifdef GDK_WINDOWING_X11
double x11_idle_seconds(GdkDisplay* display) {
  Display* x = gdk_x11_display_get_xdisplay(display);
  int event_base = 0;
  int error_base = 0;
  if (XScreenSaverQueryExtension(x, &event_base, &error_base) == 0) {
    return kCannotTell;
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) {
    return kCannotTell;
  }
  double seconds = kCannotTell;
  if (XScreenSaverQueryInfo(x, DefaultRootWindow(x), info) != 0) {
    // The extension counts in milliseconds, so an idle value of 90500 becomes 90.5 seconds.
    seconds = static_cast<double>(info->idle) / 1000.0;
  }
  XFree(info);
  return seconds;
}
#endif

double gnome_idle_seconds() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    return kCannotTell;
  }
  // NO_AUTO_START keeps the call from starting a monitor that is not already running, and the 500
  // ms timeout bounds how long this synchronous call blocks its caller.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
      "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kIdleMonitorTimeoutMs, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) {
    return kCannotTell;
  }
  guint64 ms = 0;
  g_variant_get(reply, "(t)", &ms);
  g_variant_unref(reply);
  return static_cast<double>(ms) / 1000.0;
}

}  // namespace

double SessionIdleClock::idle_seconds() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    return x11_idle_seconds(display);
  }
#endif
  return gnome_idle_seconds();
}

}  // namespace tovu::platform
