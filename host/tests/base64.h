#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace tovu::testing {

// `bytes` in Base64, as update keys are configured and minisign lines are written.
inline std::string base64(std::string_view bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(encoded);
  g_free(encoded);
  return out;
}

}  // namespace tovu::testing
