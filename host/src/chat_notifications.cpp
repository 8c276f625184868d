/*
 * Connects the page's chat notifications to the platform notifier. send() hands one notice to the
 * notifier. setup() starts the notifier with two callbacks: one routes clicks to on_click() and
 * one logs the authorization result. on_click() forwards the route to the pages through the stored
 * app handle, and write() sends each record to the optional log sink.
 */
#include "chat_notifications.h"

#include <exception>
#include <utility>

namespace tovu {
namespace {

constexpr std::string_view kTarget = "app_lib::chat_notifications";

}  // namespace

ChatNotifications::ChatNotifications(std::shared_ptr<platform::ChatNotifier> notifier, LogSink log)
    : notifier_(std::move(notifier)), log_(std::move(log)) {}

void ChatNotifications::setup(shell::AppHandle& app) {
  shell::AppHandle* empty = nullptr;
  // The exchange succeeds only while app_ is still null, so later calls return here; the first
  // handle is kept even when there is no notifier.
  if (!app_.compare_exchange_strong(empty, &app) || !notifier_) {
    return;
  }
  notifier_->start([this](const std::string& route) { on_click(route); },
                   [this](bool available) {
                     write(LogLevel::info,
                           std::string("[TovuNotif] requestAuthorization granted=") +
                               (available ? "true" : "false"));
                   });
}

void ChatNotifications::send(const std::string& title, const std::string& body,
                             const std::string& route, const std::string& identifier,
                             const std::string& thread_id) {
  if (!notifier_) {
    return;
  }
  notifier_->post({title, body, route, identifier, thread_id}, [this](const std::string& reason) {
    write(LogLevel::warn, "[TovuNotif] add request failed: " + reason);
  });
}

void ChatNotifications::on_click(const std::string& route) {
  write(LogLevel::info, "[TovuNotif] click → emitting route " + route);
  shell::AppHandle* app = app_.load();
  // A click that arrives before setup() has stored a handle is logged and dropped.
  if (app == nullptr) {
    write(LogLevel::warn, "[TovuNotif] APP_HANDLE não inicializado — clique descartado");
    return;
  }
  // An exception from emit is caught and logged, so it never leaves the notifier's click callback.
  try {
    app->emit(kChatNotificationClickedEvent, shell::Json(route));
  } catch (const std::exception& e) {
    write(LogLevel::warn, std::string("[TovuNotif] emit falhou: ") + e.what());
  }
}

void ChatNotifications::write(LogLevel level, const std::string& message) const {
  if (log_) {
    log_(level, kTarget, message);
  }
}

}  // namespace tovu
