#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/chat_notifier.h"

namespace tovu::platform {

// Notices as `GNotification`s of the running GApplication (the freedesktop notification service,
// or GNOME's own where it runs). The notice's identifier is the notification id, so the same id
// replaces; the default action `app.open-chat-route` carries the route as its string target.
// The freedesktop service has no thread grouping: the thread id is not sent (the category
// "im.received" tells the desktop these are chat messages).
class GioChatNotifier final : public ChatNotifier {
 public:
  void start(std::function<void(const std::string& route)> on_click,
             std::function<void(bool available)> on_service) override;
  void post(const ChatNotice& notice,
            std::function<void(const std::string& reason)> on_refused) override;

 private:
  static void on_activate(GSimpleAction* action, GVariant* parameter, gpointer self);

  std::function<void(const std::string&)> on_click_;
};

}  // namespace tovu::platform
