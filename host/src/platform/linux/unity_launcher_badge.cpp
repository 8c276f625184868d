/*
 * Publishes a badge as a Unity LauncherEntry Update signal and mirrors it in the main window's
 * urgency hint. A label that parses fully as a non-negative integer becomes a visible count. Any
 * other non-empty text becomes urgent without a count. A missing or empty label sends count 0,
 * hidden and not urgent.
 */
#include "platform/linux/unity_launcher_badge.h"

#include <gio/gio.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "shell/main_window.h"

namespace tovu::platform {
namespace {

std::optional<std::int64_t> as_count(const std::string& label) {
  std::int64_t count = 0;
  const char* end = label.data() + label.size();
  const auto [ptr, ec] = std::from_chars(label.data(), end, count);
  // Partial parses are rejected: "3" gives 3, but "3+" and "-1" give none, and a value too large
  // for int64 fails with an error code.
  if (label.empty() || ec != std::errc() || ptr != end || count < 0) {
    return std::nullopt;
  }
  return count;
}

}  // namespace

void UnityLauncherBadge::set_badge(shell::Window& window, const std::optional<std::string>& label) {
  const bool shown = label.has_value() && !label->empty();
  const std::optional<std::int64_t> count = shown ? as_count(*label) : std::nullopt;

  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
  g_variant_builder_add(&properties, "{sv}", "count-visible",
                        g_variant_new_boolean(count.has_value()));
  g_variant_builder_add(&properties, "{sv}", "urgent",
                        g_variant_new_boolean(shown && !count.has_value()));
  GApplication* app = g_application_get_default();
  GDBusConnection* bus = app != nullptr ? g_application_get_dbus_connection(app) : nullptr;
  const char* app_id = app != nullptr ? g_application_get_application_id(app) : nullptr;
  if (bus != nullptr && app_id != nullptr) {
    const std::string app_uri = std::string("application://") + app_id + ".desktop";
    std::string object_path = std::string("/") + app_id;
    std::replace(object_path.begin(), object_path.end(), '.', '/');
    object_path += "/LauncherEntry";
    g_dbus_connection_emit_signal(bus, nullptr, object_path.c_str(),
                                  "com.canonical.Unity.LauncherEntry", "Update",
                                  g_variant_new("(sa{sv})", app_uri.c_str(), &properties), nullptr);
  } else {
    // Without a bus, g_variant_new never consumed the builder, so it is cleared here to free its
    // contents.
    g_variant_builder_clear(&properties);
  }
  if (auto* main = dynamic_cast<shell::MainWindow*>(&window)) {
    gtk_window_set_urgency_hint(main->gtk_window(), shown ? TRUE : FALSE);
  }
}

}  // namespace tovu::platform
