/*
 * Decides where a frame's navigation may go by parsing URIs with GLib. is_own_page recognises the
 * host's origin, and decide_navigation checks that first and lets blank frames and own blob URLs
 * through. Anything else is refused unless the user made the navigation and its scheme is one of
 * the outside schemes.
 */
#include "shell/navigation_policy.h"

#include <glib.h>

#include <array>
#include <string>

#include "shell/scheme_handler.h"

namespace tovu::shell {
namespace {

constexpr std::array<std::string_view, 4> kOutsideSchemes{"http", "https", "mailto", "tel"};

}  // namespace

bool is_own_page(std::string_view uri) {
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) {
    return false;
  }
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool own = scheme != nullptr && g_ascii_strcasecmp(scheme, "tovu-app") == 0 &&
                   host != nullptr && g_ascii_strcasecmp(host, "localhost") == 0 &&
                   g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr;
  g_uri_unref(parsed);
  // Fails the build if the literals above stop matching the served scheme and host.
  static_assert(kAppScheme == "tovu-app" && kAppHost == "localhost");
  return own;
}

NavigationVerdict decide_navigation(std::string_view uri, bool user_gesture) {
  // Blob URLs made by the host's own pages carry its origin after "blob:".
  constexpr std::string_view kBlob = "blob:";
  const bool own_blob = uri.starts_with(kBlob) && is_own_page(uri.substr(kBlob.size()));
  if (is_own_page(uri) || own_blob || uri == "about:blank" || uri == "about:srcdoc") {
    return NavigationVerdict::allow;
  }
  if (!user_gesture) {
    return NavigationVerdict::refuse;
  }
  const std::string text(uri);
  // Null for text without a valid scheme, such as "//example", which is refused; the lowercasing
  // below then lets "HTTPS:" match "https".
  char* scheme = g_uri_parse_scheme(text.c_str());
  if (scheme == nullptr) {
    return NavigationVerdict::refuse;
  }
  const std::string lowered = [&] {
    std::string s(scheme);
    for (auto& c : s) {
      c = static_cast<char>(g_ascii_tolower(c));
    }
    return s;
  }();
  g_free(scheme);
  for (const auto candidate : kOutsideSchemes) {
    if (lowered == candidate) {
      return NavigationVerdict::open_outside;
    }
  }
  return NavigationVerdict::refuse;
}

}  // namespace tovu::shell
