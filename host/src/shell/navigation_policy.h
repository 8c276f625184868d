#pragma once

#include <string_view>

namespace tovu::shell {

enum class NavigationVerdict {
  allow,         // the host's own pages (and blank frames, which inherit their origin)
  refuse,        // anything else inside the window
  open_outside,  // a link the user followed: the desktop's default handler opens it
};

// Any frame may show only the host's own pages. A link the user followed to an http, https,
// mailto or tel address leaves the window for the desktop's handler; everything else is refused.
NavigationVerdict decide_navigation(std::string_view uri, bool user_gesture);

// True for URLs of the host's own origin (tovu-app://localhost/...).
bool is_own_page(std::string_view uri);

}  // namespace tovu::shell
