#pragma once

#include <set>
#include <string>

namespace tovu {

// The shell and plugin operations the main window's pages may call, by area:
// application, events, images, menus, paths, resources, tray, webviews, windows (read-only, plus
// show, un-minimise and focus of their own window), deep links, log, notifications, process,
// opener, store and updates. Every other operation is refused, in particular every window
// operation that hides, moves, resizes or closes a window, the deep-link registration operations
// and all of the window-state plugin's operations.
std::set<std::string, std::less<>> granted_operations();

}  // namespace tovu
