#include "shell/main_window.h"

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
      titlebar_css_(adopt(gtk_css_provider_new())) {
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

}  // namespace tovu::shell
