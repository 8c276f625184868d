/*
 * Defines the set of operations the main window's pages are granted. granted_by_area() lists the
 * granted names under each area, and granted_operations() flattens that list into "area:name"
 * strings in a set for lookup. Any name absent from the list is not in the set.
 */
#include "granted_operations.h"

#include <string_view>
#include <utility>
#include <vector>

namespace tovu {
namespace {

using Area = std::pair<std::string_view, std::vector<std::string_view>>;

// Rebuilt on every call; each pair holds an area and the names granted within it.
std::vector<Area> granted_by_area() {
  return {
      {"app",
       {"name", "identifier", "version", "bundle_type", "shell_version",
        "supports_multiple_windows", "register_listener", "remove_listener"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"new",
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "popup",
        "create_default",
        "set_as_app_menu",
        "set_as_window_menu",
        "set_as_help_menu",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "set_accelerator",
        "is_checked",
        "set_checked",
        "set_icon",
        "set_as_windows_menu"}},
      {"path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
        "is_absolute"}},
      {"resources", {"close"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
        "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "toggle_devtools"}},
      {"window",
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
        "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
        "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
        "is_enabled", "is_always_on_top", "is_visible_on_all_workspaces", "is_content_protected",
        "is_focusable", "title", "theme", "current_monitor", "primary_monitor",
        "monitor_from_point", "available_monitors", "cursor_position", "toggle_maximize",
        "start_dragging",
        // The host's choice: pages may bring their own window back (after a notification click
        // or a link into the application). Nothing else that changes a window is granted.
        "show", "unminimize", "set_focus"}},
      {"deep-link", {"get_current"}},
      {"log", {"log"}},
      {"notification",
       {"is_permission_granted", "request_permission", "notify", "register_action_types",
        "register_listener", "cancel", "get_pending", "remove_active", "get_active",
        "check_permissions", "show", "batch", "list_channels", "delete_channel", "create_channel",
        "permission_state"}},
      {"process", {"exit", "restart"}},
      {"opener", {"open"}},
      {"store",
       {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values",
        "entries", "length", "reload", "save"}},
      {"updater", {"check", "download", "install", "download_and_install"}},
  };
}

}  // namespace

// The set's transparent std::less<> comparator lets callers look up a std::string_view without
// first building a std::string.
std::set<std::string, std::less<>> granted_operations() {
  std::set<std::string, std::less<>> operations;
  for (const auto& [area, names] : granted_by_area()) {
    // Each std::string_view is copied by value, which copies no characters.
    for (const auto name : names) {
      // Joins area and name with a colon, so "window" and "show" become "window:show". The same
      // name in two areas stays distinct, as with "app:register_listener" and
      // "notification:register_listener"; a name repeated within one area would collapse to one
      // entry.
      operations.insert(std::string(area) + ":" + std::string(name));
    }
  }
  return operations;
}

}  // namespace tovu
