#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/gobject_ptr.h"
#include "shell/handles.h"
#include "shell/window_settings.h"

namespace tovu::shell {

// Where and how a window was on the screen: its position (the root origin of its frame), its size
// (the content below the title bar) while neither maximised nor full screen, and those states.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool fullscreen = false;
};

// Desktop services the window hooks into its own signals; each may be left empty.
struct WindowServices {
  // The geometry to start with, asked once before the window is first shown.
  std::function<std::optional<WindowGeometry>(std::string_view label)> restore_geometry;
  // Told the geometry when the window hides (a close hides it) and when the application quits.
  std::function<void(std::string_view label, const WindowGeometry&)> save_geometry;
  // A notification the page made with its own `Notification` API.
  std::function<void(const std::string& title, const std::string& body)> show_notification;
};

// What the window reports to the application and asks of it.
struct MainWindowCallbacks {
  // A close request (window manager, Alt+F4); returns true when the close is cancelled.
  std::function<bool(class MainWindow&)> on_close_request;
  // The page or an automation session asked the view itself to close.
  std::function<void(class MainWindow&)> on_view_close;
  // A link the user followed out of the host's pages (http, https, mailto, tel).
  std::function<void(const std::string& uri)> open_external;
  // Bridge delivery of an event to this window's page; empty until a bridge is attached.
  std::function<void(std::string_view event, const Json& payload)> emit;
  WindowServices services;
};

// The one GTK window of the host: a header bar as title bar (its title text hidden) above a
// WebKitWebView that shows the embedded client.
class MainWindow final : public Window {
 public:
  MainWindow(GtkApplication* application, WebKitWebContext* context, const WindowSettings& settings,
             bool automation, MainWindowCallbacks callbacks);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  WebKitUserContentManager* content_manager() const { return content_manager_.get(); }
  const WindowSettings& settings() const { return settings_; }

  // Scripts that run at document start in the top frame of the host's own pages only.
  void add_own_page_script(const std::string& source);
  void load(const std::string& uri);
  void set_emitter(std::function<void(std::string_view, const Json&)> emit);

  // Background of the title bar and the window (0-255 per channel); `dark` picks light symbols
  // on a dark bar.
  void set_titlebar_color(double r, double g, double b, bool dark);

  std::string_view label() const override { return settings_.label; }
  bool is_visible() const override;
  bool is_focused() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
  std::string title() const override;
  std::pair<int, int> size() const override;
  void show() override;
  void hide() override;
  void set_focus() override;
  void unminimize() override;
  void emit(std::string_view event, const Json& payload) override;

 private:
  static gboolean on_delete_event(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_web_view_close(WebKitWebView* view, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_hide(GtkWidget* widget, gpointer self);
  static void on_shutdown(GApplication* application, gpointer self);
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                       gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_initialize_notification_permissions(WebKitWebContext* context, gpointer self);

  void restore_geometry();
  void record_normal_geometry();
  void save_geometry();
  bool shows_own_page() const;

  WindowSettings settings_;
  MainWindowCallbacks callbacks_;
  GtkWindow* window_ = nullptr;        // owned by GTK (the application holds it)
  WebKitWebView* web_view_ = nullptr;  // owned by the window
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GObjectPtr<GtkCssProvider> titlebar_css_;
  GtkApplication* application_ = nullptr;  // outlives the window
  WebKitWebContext* context_ = nullptr;    // outlives the window
  // The last position and size while neither maximised nor full screen: what a restart restores.
  std::optional<WindowGeometry> normal_geometry_;
};

}  // namespace tovu::shell
