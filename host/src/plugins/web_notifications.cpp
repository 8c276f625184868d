/*
 * Exposes the page's notification API as the "notification" plugin. Both permission operations
 * always succeed. `notify` validates its arguments and hands title and body to the injected
 * WebNotify, where an empty answer means success. post_web_notification is one such WebNotify,
 * sending through the default GApplication.
 */
#include "plugins/web_notifications.h"

#include <gio/gio.h>

#include <utility>

namespace tovu::plugins {

using shell::BridgeReply;
using shell::Json;

std::string post_web_notification(const std::string& title, const std::string& body) {
  // With no default GApplication there is nothing to send through, so the reason comes back as
  // text.
  GApplication* app = g_application_get_default();
  if (app == nullptr) {
    return "the application is not running";
  }
  GNotification* notification = g_notification_new(title.c_str());
  if (!body.empty()) {
    g_notification_set_body(notification, body.c_str());
  }
  // No id: each web notification stands on its own, as in a browser.
  g_application_send_notification(app, nullptr, notification);
  // Drops the reference g_notification_new returned.
  g_object_unref(notification);
  return {};
}

shell::Plugin notification_plugin(WebNotify notify) {
  shell::Plugin plugin{.name = "notification"};
  plugin.operations["is_permission_granted"] = [](const Json&, shell::CallContext&,
                                                  shell::ReplyFn reply) {
    reply(BridgeReply::success(true));
  };
  plugin.operations["request_permission"] = [](const Json&, shell::CallContext&,
                                               shell::ReplyFn reply) {
    reply(BridgeReply::success("granted"));
  };
  plugin.operations["notify"] = [notify = std::move(notify)](const Json& args, shell::CallContext&,
                                                             shell::ReplyFn reply) {
    const auto title = args.find("title");
    if (title == args.end() || !title->is_string()) {
      reply(BridgeReply::failure(
          "invalid args `title` for command `notification:notify`: expected a string"));
      return;
    }
    const auto body = args.find("body");
    // A missing or null body is accepted and sent as empty text; any other non-string type is
    // refused.
    if (body != args.end() && !body->is_null() && !body->is_string()) {
      reply(BridgeReply::failure(
          "invalid args `body` for command `notification:notify`: expected a string"));
      return;
    }
    const std::string body_text =
        body != args.end() && body->is_string() ? body->get<std::string>() : "";
    // An empty `notify` refuses every call with a fixed reason. A non-empty reason returned by
    // `notify` becomes the failure message.
    const std::string refused = notify ? notify(title->get<std::string>(), body_text)
                                       : std::string("no notification service");
    reply(refused.empty() ? BridgeReply::success(nullptr) : BridgeReply::failure(refused));
  };
  return plugin;
}

}  // namespace tovu::plugins
