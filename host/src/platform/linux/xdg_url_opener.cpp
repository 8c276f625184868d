#include "platform/linux/xdg_url_opener.h"

#include <glib.h>

#include <array>

namespace tovu::platform {

bool XdgUrlOpener::open(const std::string& url) {
  // A URL that looks like an option would be read as one.
  if (url.empty() || url.front() == '-') {
    return false;
  }
  std::array<char*, 3> argv{const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  GError* error = nullptr;
  const gboolean started =
      g_spawn_async(nullptr, argv.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                    nullptr, nullptr, nullptr, &error);
  if (error != nullptr) {
    g_error_free(error);
  }
  return started != 0;
}

}  // namespace tovu::platform
