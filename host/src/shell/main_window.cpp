#include "shell/main_window.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "shell/navigation_policy.h"
#include "shell/scheme_handler.h"

namespace tovu::shell {
namespace {

constexpr const char* kTitlebarClass = "tovu-titlebar";
constexpr const char* kWindowClass = "tovu-main";

std::string channel(double value) {
  // The desktop shows 0-255 only; clamping keeps a huge value from breaking the style sheet.
  // to_chars: a decimal point whatever the user's locale.
  const double clamped = value < 0 ? 0 : (value > 255 ? 255 : value);
  std::array<char, 32> text{};
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), clamped, std::chars_format::fixed, 3);
  return std::string(text.data(), end.ptr);
}

// The bar's background, and the navigation buttons' symbols: white on a dark bar, black on a
// light one, at 0.6 when enabled and 0.25 when disabled; a black 0.2 hover on enabled buttons.
std::string titlebar_css(double r, double g, double b, bool dark) {
  const std::string rgb = "rgb(" + channel(r) + ", " + channel(g) + ", " + channel(b) + ")";
  const std::string fg = dark ? "rgba(255, 255, 255, 0.9)" : "rgba(0, 0, 0, 0.8)";
  const std::string tint = dark ? "255, 255, 255" : "0, 0, 0";
  const std::string bar = std::string("headerbar.") + kTitlebarClass;
  const std::string nav = bar + " button.tovu-nav";
  return std::string("window.") + kWindowClass + ", " + bar +
         " { background-image: none; background-color: " + rgb + "; }\n" + bar +
         " { border-bottom: none; box-shadow: none; color: " + fg + "; }\n" + bar +
         " button { color: " + fg + "; }\n" + nav + ", " + nav + ":hover, " + nav + ":active, " +
         nav + ":disabled { background-image: none; background-color: transparent; border: none; " +
         "box-shadow: none; border-radius: 6px; padding: 0; min-width: 30px; min-height: 28px; " +
         "-gtk-icon-shadow: none; -gtk-icon-effect: none; color: rgba(" + tint + ", 0.6); }\n" +
         nav + ":disabled { color: rgba(" + tint + ", 0.25); }\n" + nav +
         " image { color: inherit; }\n" + nav +
         ".tovu-hover { background-color: rgba(0, 0, 0, 0.2); }\n";
}

}  // namespace

MainWindow::MainWindow(GtkApplication* application, WebKitWebContext* context,
                       const WindowSettings& settings, bool automation,
                       MainWindowCallbacks callbacks)
    : settings_(settings),
      callbacks_(std::move(callbacks)),
      content_manager_(adopt(webkit_user_content_manager_new())),
      titlebar_css_(adopt(gtk_css_provider_new())),
      application_(application),
      context_(context) {
  window_ = GTK_WINDOW(gtk_application_window_new(application));
  const std::string title(settings_.title);
  gtk_window_set_title(window_, title.c_str());
  // GTK 3 counts the default size without the client-side title bar: the page gets the whole
  // width x height, and the title bar sits above it, as a title bar does.
  gtk_window_set_default_size(window_, settings_.width, settings_.height);
  gtk_window_set_resizable(window_, settings_.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window_, settings_.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window_, settings_.closable ? TRUE : FALSE);
  gtk_window_set_keep_above(window_, settings_.always_on_top ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window_, settings_.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window_)), kWindowClass);

  // The header bar is the title bar; an empty custom title keeps the title text hidden while the
  // desktop (task switcher, window list) still knows the window as settings.title.
  // GTK makes the window's title follow its header bar's title, so the title is set on both.
  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  if (settings_.title_hidden) {
    gtk_header_bar_set_custom_title(GTK_HEADER_BAR(header),
                                    gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
  }
  gtk_header_bar_set_title(GTK_HEADER_BAR(header), title.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(header), kTitlebarClass);
  gtk_window_set_titlebar(window_, header);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                            GTK_STYLE_PROVIDER(titlebar_css_.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  set_titlebar_color(settings_.background.r, settings_.background.g, settings_.background.b,
                     /*dark=*/true);

  web_view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_manager_.get(),
      "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  const Rgba bg = settings_.background;
  const GdkRGBA rgba{bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, bg.a / 255.0};
  webkit_web_view_set_background_color(web_view_, &rgba);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  // Our own references: the widgets stay valid for this object's lifetime even if GTK destroys
  // the window first (for instance when the application shuts down).
  g_object_ref(window_);
  g_object_ref(web_view_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::on_delete_event), this);
  g_signal_connect(web_view_, "close", G_CALLBACK(&MainWindow::on_web_view_close), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  g_signal_connect(web_view_, "create", G_CALLBACK(&MainWindow::on_create), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&MainWindow::on_configure), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&MainWindow::on_map), this);
  g_signal_connect(window_, "hide", G_CALLBACK(&MainWindow::on_hide), this);
  g_signal_connect(application_, "shutdown", G_CALLBACK(&MainWindow::on_shutdown), this);
  g_signal_connect(web_view_, "show-notification", G_CALLBACK(&MainWindow::on_show_notification),
                   this);
  g_signal_connect(web_view_, "permission-request", G_CALLBACK(&MainWindow::on_permission_request),
                   this);
  // Asked when a web process starts, which is after this (the first load comes later).
  g_signal_connect(context_, "initialize-notification-permissions",
                   G_CALLBACK(&MainWindow::on_initialize_notification_permissions), this);

  restore_geometry();
  if (settings_.maximized) {
    gtk_window_maximize(window_);
  }
  if (settings_.fullscreen) {
    gtk_window_fullscreen(window_);
  }
  gtk_widget_show_all(GTK_WIDGET(header));
  gtk_widget_show(GTK_WIDGET(web_view_));
}

MainWindow::~MainWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(application_, this);
  g_signal_handlers_disconnect_by_data(context_, this);
  gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(),
                                               GTK_STYLE_PROVIDER(titlebar_css_.get()));
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(web_view_);
  g_object_unref(window_);
}

void MainWindow::add_own_page_script(const std::string& source) {
  const std::string allow = std::string(kAppOrigin) + "/*";
  const std::array<const char*, 2> allow_list{allow.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), script);
  webkit_user_script_unref(script);
}

void MainWindow::load(const std::string& uri) {
  webkit_web_view_load_uri(web_view_, uri.c_str());
}

void MainWindow::set_emitter(std::function<void(std::string_view, const Json&)> emit) {
  callbacks_.emit = std::move(emit);
}

void MainWindow::set_titlebar_color(double r, double g, double b, bool dark) {
  const std::string css = titlebar_css(r, g, b, dark);
  gtk_css_provider_load_from_data(titlebar_css_.get(), css.c_str(), -1, nullptr);
}

bool MainWindow::is_visible() const {
  return gtk_widget_get_visible(GTK_WIDGET(window_)) != 0;
}

bool MainWindow::is_focused() const {
  return gtk_window_is_active(window_) != 0;
}

bool MainWindow::is_minimized() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool MainWindow::is_maximized() const {
  return gtk_window_is_maximized(window_) != 0;
}

std::string MainWindow::title() const {
  const char* title = gtk_window_get_title(window_);
  return title != nullptr ? title : "";
}

std::pair<int, int> MainWindow::size() const {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  return {width, height};
}

void MainWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
}

void MainWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::set_focus() {
  gtk_window_present(window_);
}

void MainWindow::unminimize() {
  gtk_window_deiconify(window_);
}

void MainWindow::emit(std::string_view event, const Json& payload) {
  if (callbacks_.emit) {
    callbacks_.emit(event, payload);
  }
}

gboolean MainWindow::on_delete_event(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const bool cancelled =
      window->callbacks_.on_close_request && window->callbacks_.on_close_request(*window);
  return cancelled ? TRUE : FALSE;
}

void MainWindow::on_web_view_close(WebKitWebView* /*view*/, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->callbacks_.on_view_close) {
    window->callbacks_.on_view_close(*window);
  }
}

// Every frame may show only the host's own pages; see decide_navigation.
gboolean MainWindow::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses keep WebKit's default handling
  }
  auto* window = static_cast<MainWindow*>(self);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri != nullptr ? uri : "";
  const bool gesture = webkit_navigation_action_is_user_gesture(action) != 0;
  const NavigationVerdict verdict = decide_navigation(target, gesture);
  // The host opens no second window: a new-window request never proceeds inside.
  if (verdict == NavigationVerdict::allow &&
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::open_outside && window->callbacks_.open_external) {
    window->callbacks_.open_external(target);
  }
  return TRUE;
}

GtkWidget* MainWindow::on_create(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/,
                                 gpointer /*self*/) {
  return nullptr;  // no second window; links that open one were already sent outside
}

void MainWindow::restore_geometry() {
  if (!callbacks_.services.restore_geometry) {
    return;
  }
  const std::optional<WindowGeometry> saved = callbacks_.services.restore_geometry(label());
  if (!saved) {
    return;
  }
  if (saved->width > 0 && saved->height > 0) {
    gtk_window_set_default_size(window_, saved->width, saved->height);
  }
  // A position on a screen that is gone (a monitor unplugged since) would hide the window: the
  // desktop places it then.
  const GdkRectangle frame{saved->x, saved->y, std::max(saved->width, 1),
                           std::max(saved->height, 1)};
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle monitor;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &monitor);
    if (gdk_rectangle_intersect(&frame, &monitor, nullptr)) {
      gtk_window_move(window_, saved->x, saved->y);
      break;
    }
  }
  normal_geometry_ = *saved;
  if (saved->maximized) {
    gtk_window_maximize(window_);
  }
  if (saved->fullscreen) {
    gtk_window_fullscreen(window_);
  }
}

void MainWindow::save_geometry() {
  if (!callbacks_.services.save_geometry || !normal_geometry_) {
    return;
  }
  WindowGeometry geometry = *normal_geometry_;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  const GdkWindowState state = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
  geometry.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  geometry.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  callbacks_.services.save_geometry(label(), geometry);
}

// Keeps the geometry of the shown, normal (not maximised, not full-screen) window as it
// changes; from the root origin, since gtk_window_get_position drifts on every restart.
void MainWindow::record_normal_geometry() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk == nullptr || (gdk_window_get_state(gdk) &
                         (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                          GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0) {
    return;
  }
  WindowGeometry geometry;
  gdk_window_get_root_origin(gdk, &geometry.x, &geometry.y);
  // gtk_window_move places the content, and the margin GTK draws around it (resize borders,
  // shadow) goes left and above: the header bar's offset in the window is that margin.
  GtkAllocation bar{};
  if (GtkWidget* titlebar = gtk_window_get_titlebar(window_)) {
    gtk_widget_get_allocation(titlebar, &bar);
  }
  geometry.x += std::max(bar.x, 0);
  geometry.y += std::max(bar.y, 0);
  gtk_window_get_size(window_, &geometry.width, &geometry.height);
  normal_geometry_ = geometry;
}

gboolean MainWindow::on_configure(GtkWidget* /*widget*/, GdkEventConfigure* /*event*/,
                                  gpointer self) {
  static_cast<MainWindow*>(self)->record_normal_geometry();
  return FALSE;
}

gboolean MainWindow::on_map(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  static_cast<MainWindow*>(self)->record_normal_geometry();
  return FALSE;
}

void MainWindow::on_hide(GtkWidget* /*widget*/, gpointer self) {
  static_cast<MainWindow*>(self)->save_geometry();
}

void MainWindow::on_shutdown(GApplication* /*application*/, gpointer self) {
  static_cast<MainWindow*>(self)->save_geometry();
}

bool MainWindow::shows_own_page() const {
  const char* uri = webkit_web_view_get_uri(web_view_);
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri != nullptr && std::string_view(uri).starts_with(prefix);
}

// The page's `new Notification(...)` goes to the same desktop service as the host's own.
gboolean MainWindow::on_show_notification(WebKitWebView* /*view*/, WebKitNotification* notification,
                                          gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (!window->shows_own_page() || !window->callbacks_.services.show_notification) {
    return TRUE;  // nothing shown for another origin, nor through WebKit's own path
  }
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  window->callbacks_.services.show_notification(title != nullptr ? title : "",
                                                body != nullptr ? body : "");
  return TRUE;
}

// The host's own pages hold the notification permission; any other request keeps WebKit's
// default handling.
gboolean MainWindow::on_permission_request(WebKitWebView* /*view*/,
                                           WebKitPermissionRequest* request, gpointer self) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return FALSE;
  }
  if (static_cast<MainWindow*>(self)->shows_own_page()) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// So that `Notification.permission` is "granted" from the first script on, without a prompt.
void MainWindow::on_initialize_notification_permissions(WebKitWebContext* context,
                                                        gpointer /*self*/) {
  const std::string origin = std::string(kAppOrigin) + "/";
  WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri(origin.c_str());
  GList* allowed = g_list_append(nullptr, own);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(own);
}

}  // namespace tovu::shell
