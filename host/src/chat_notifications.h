#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "host_log.h"
#include "platform/chat_notifier.h"
#include "shell/handles.h"

namespace tovu {

inline constexpr std::string_view kChatNotificationClickedEvent = "chat-notification-clicked";

// Chat notifications: posted for the page through the desktop's notification service; a click
// hands the notice's route back to every page as `chat-notification-clicked`, byte for byte.
// Records go to the log as "[TovuNotif] ..." under `app_lib::chat_notifications`.
class ChatNotifications {
 public:
  ChatNotifications(std::shared_ptr<platform::ChatNotifier> notifier, LogSink log);

  // The first call keeps the handle and starts the notifier; later calls change nothing.
  void setup(shell::AppHandle& app);
  // Posts one notice and returns at once; a refusal is only logged.
  void send(const std::string& title, const std::string& body, const std::string& route,
            const std::string& identifier, const std::string& thread_id);
  // A notice was clicked.
  void on_click(const std::string& route);

 private:
  void write(LogLevel level, const std::string& message) const;

  std::shared_ptr<platform::ChatNotifier> notifier_;
  LogSink log_;
  std::atomic<shell::AppHandle*> app_{nullptr};
};

}  // namespace tovu
