/*
 * Adds three navigation buttons to the start of the main window's GTK header bar and reports
 * presses as TitlebarAction values. install builds and wires the buttons once, keeping their
 * pointers so on_clicked can tell which one was pressed. set_enabled greys back and forward out as
 * navigation changes. Hover is drawn through a style class that the enter and leave handlers
 * toggle.
 */
#include "platform/linux/gtk_titlebar_controls.h"

#include <utility>

#include "shell/main_window.h"

namespace tovu::platform {
namespace {

constexpr const char* kNavClass = "tovu-nav";
constexpr const char* kHoverClass = "tovu-hover";
constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 28;
constexpr int kSpacing = 2;

GtkWidget* make_button(const char* icon, const char* label) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_size_request(button, kButtonWidth, kButtonHeight);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  // The buttons take no keyboard focus, so clicking one leaves focus where it was.
  gtk_widget_set_can_focus(button, FALSE);
  gtk_widget_set_tooltip_text(button, label);
  // The label serves as both tooltip and accessible name, because the button shows only an icon.
  atk_object_set_name(gtk_widget_get_accessible(button), label);
  gtk_style_context_add_class(gtk_widget_get_style_context(button), kNavClass);
  // Crossing events are requested so that the enter and leave handlers connected in install
  // receive them.
  gtk_widget_add_events(button, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  return button;
}

void set_hover(GtkWidget* button, bool on) {
  GtkStyleContext* style = gtk_widget_get_style_context(button);
  if (on) {
    gtk_style_context_add_class(style, kHoverClass);
  } else {
    gtk_style_context_remove_class(style, kHoverClass);
  }
}

}  // namespace

bool GtkTitlebarControls::install(shell::Window& window,
                                  std::function<void(TitlebarAction)> on_press) {
  auto* main = dynamic_cast<shell::MainWindow*>(&window);
  GtkWidget* header = main != nullptr ? gtk_window_get_titlebar(main->gtk_window()) : nullptr;
  // Refuses windows that are not a MainWindow or whose title bar is not a header bar, and any
  // second call, since sidebar_ is set by the first successful install.
  if (header == nullptr || !GTK_IS_HEADER_BAR(header) || sidebar_ != nullptr) {
    return false;
  }
  on_press_ = std::move(on_press);
  sidebar_ = make_button("sidebar-show-symbolic", "Recolher ou expandir menu");
  back_ = make_button("go-previous-symbolic", "Voltar");
  forward_ = make_button("go-next-symbolic", "Avançar");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  for (GtkWidget* button : {sidebar_, back_, forward_}) {
    g_signal_connect(button, "clicked", G_CALLBACK(&GtkTitlebarControls::on_clicked), this);
    g_signal_connect(button, "enter-notify-event", G_CALLBACK(&GtkTitlebarControls::on_enter),
                     this);
    g_signal_connect(button, "leave-notify-event", G_CALLBACK(&GtkTitlebarControls::on_leave),
                     this);
    gtk_container_add(GTK_CONTAINER(box), button);
  }
  gtk_header_bar_pack_start(GTK_HEADER_BAR(header), box);
  gtk_widget_show_all(box);
  return true;
}

void GtkTitlebarControls::set_enabled(bool back, bool forward) {
  // A null button means install never succeeded, so the call then changes nothing.
  for (auto [button, enabled] : {std::pair{back_, back}, std::pair{forward_, forward}}) {
    if (button == nullptr) {
      continue;
    }
    gtk_widget_set_sensitive(button, enabled ? TRUE : FALSE);
    // Without this, a pointer resting on a button as it is disabled would keep the hover class;
    // on_enter never adds it to a disabled button.
    if (!enabled) {
      set_hover(button, false);
    }
  }
}

void GtkTitlebarControls::on_clicked(GtkButton* button, gpointer self) {
  auto* controls = static_cast<GtkTitlebarControls*>(self);
  if (!controls->on_press_) {
    return;
  }
  const GtkWidget* widget = GTK_WIDGET(button);
  // Any button that is neither sidebar_ nor back_ counts as forward; only these three are
  // connected.
  controls->on_press_(widget == controls->sidebar_ ? TitlebarAction::toggle_sidebar
                      : widget == controls->back_  ? TitlebarAction::back
                                                   : TitlebarAction::forward);
}

// A disabled button shows no hover background.
gboolean GtkTitlebarControls::on_enter(GtkWidget* button, GdkEvent* /*event*/, gpointer /*self*/) {
  if (gtk_widget_is_sensitive(button)) {
    set_hover(button, true);
  }
  // Returning FALSE lets GTK's default crossing handling run as well.
  return FALSE;
}

gboolean GtkTitlebarControls::on_leave(GtkWidget* button, GdkEvent* /*event*/, gpointer /*self*/) {
  set_hover(button, false);
  return FALSE;
}

}  // namespace tovu::platform
