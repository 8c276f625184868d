/*
 * Posts chat notices as GNotifications of the running GApplication and turns a click on one back
 * into its route. start registers the application action that each notice names as its default
 * action, so activation reaches on_activate with the route string. post builds each notification
 * and, when a refusal callback is given, probes the session bus for a notification service, since
 * GLib reports no failure itself. Both need a default GApplication: without one, start registers
 * no action and post refuses at once.
 */
#include "platform/linux/gio_chat_notifier.h"

#include <memory>
#include <utility>

namespace tovu::platform {
namespace {

constexpr const char* kRouteAction = "open-chat-route";
constexpr int kProbeTimeoutMs = 3000;

// Asks the notification service for its name, without waiting: `answer` learns whether one
// answered on the session bus.
void probe_service(std::function<void(bool)> answer) {
  GApplication* app = g_application_get_default();
  GDBusConnection* bus = app != nullptr ? g_application_get_dbus_connection(app) : nullptr;
  if (bus == nullptr) {
    answer(false);
    return;
  }
  // The callback moves to the heap and its raw pointer travels as user data; the completion lambda
  // takes ownership back, so it is freed there whether the call succeeded or failed.
  auto owned = std::make_unique<std::function<void(bool)>>(std::move(answer));
  g_dbus_connection_call(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "GetServerInformation", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> answer(
            static_cast<std::function<void(bool)>*>(data));
        // Any reply at all means a service answered; no owner of the name, or no answer within
        // kProbeTimeoutMs, gives null and so false.
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply != nullptr) {
          g_variant_unref(reply);
        }
        (*answer)(reply != nullptr);
      },
      owned.release());
}

}  // namespace

void GioChatNotifier::start(std::function<void(const std::string&)> on_click,
                            std::function<void(bool)> on_service) {
  on_click_ = std::move(on_click);
  if (GApplication* app = g_application_get_default()) {
    GSimpleAction* action = g_simple_action_new(kRouteAction, G_VARIANT_TYPE_STRING);
    // The notifier itself is the signal's user data, so it must outlive the action, which the
    // application keeps after the local reference is dropped below.
    g_signal_connect(action, "activate", G_CALLBACK(&GioChatNotifier::on_activate), this);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
  }
  if (on_service) {
    probe_service(std::move(on_service));
  }
}

void GioChatNotifier::post(const ChatNotice& notice,
                           std::function<void(const std::string&)> on_refused) {
  GApplication* app = g_application_get_default();
  if (app == nullptr) {
    if (on_refused) {
      on_refused("the application is not running");
    }
    return;
  }
  GNotification* notification = g_notification_new(notice.title.c_str());
  g_notification_set_body(notification, notice.body.c_str());
  g_notification_set_category(notification, "im.received");
  const std::string action = std::string("app.") + kRouteAction;
  g_notification_set_default_action_and_target_value(notification, action.c_str(),
                                                     g_variant_new_string(notice.route.c_str()));
  // An empty identifier passes null, so GLib gives the notice an id of its own and it replaces no
  // earlier notice.
  g_application_send_notification(
      app, notice.identifier.empty() ? nullptr : notice.identifier.c_str(), notification);
  g_object_unref(notification);
  // GLib reports no failure of its own; the one refusal it hides is "no service at all".
  if (on_refused) {
    probe_service([on_refused = std::move(on_refused)](bool available) {
      if (!available) {
        on_refused("no notification service answered on the session bus");
      }
    });
  }
}

void GioChatNotifier::on_activate(GSimpleAction* /*action*/, GVariant* parameter, gpointer self) {
  auto* notifier = static_cast<GioChatNotifier*>(self);
  // Activations without a string route, or arriving before start stored a click handler, are
  // dropped.
  if (parameter == nullptr || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING) ||
      !notifier->on_click_) {
    return;
  }
  notifier->on_click_(g_variant_get_string(parameter, nullptr));
}

}  // namespace tovu::platform
