/*
 * Opens a URL with xdg-open and blocks until it exits; the result is true only when the child was
 * spawned and exited with status 0.
 */
#include "platform/linux/xdg_native_url_launcher.h"

#include <glib.h>

#include <array>

namespace tovu::platform {

bool XdgNativeUrlLauncher::launch(const std::string& url) {
  std::array<char*, 3> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran =
      g_spawn_sync(nullptr, argv.data(), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN),
                   nullptr, nullptr, nullptr, nullptr, &status, &error);
  // The error is only freed; a failed spawn already shows as ran being false.
  if (error != nullptr) {
    g_error_free(error);
  }
  return ran != 0 && g_spawn_check_wait_status(status, nullptr) != 0;
}

}  // namespace tovu::platform
