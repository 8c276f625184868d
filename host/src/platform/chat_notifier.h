#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tovu::platform {

struct ChatNotice {
  std::string title;
  std::string body;
  std::string route;       // handed back, unchanged, when the notice is clicked
  std::string identifier;  // a later notice with the same identifier replaces this one
  std::string thread_id;   // groups notices of one conversation where the desktop can
};

// The desktop's notification service.
class ChatNotifier {
 public:
  virtual ~ChatNotifier() = default;
  // Called once: `on_click` gets the route of a clicked notice (main thread); `on_service`
  // says, once, whether a notification service answered.
  virtual void start(std::function<void(const std::string& route)> on_click,
                     std::function<void(bool available)> on_service) = 0;
  // Posts without waiting; `on_refused` gets the reason when the desktop cannot show it.
  virtual void post(const ChatNotice& notice,
                    std::function<void(const std::string& reason)> on_refused) = 0;
};

// Records notices and clicks them on request; for tests.
class RecordingChatNotifier final : public ChatNotifier {
 public:
  void start(std::function<void(const std::string&)> on_click,
             std::function<void(bool)> on_service) override {
    ++starts;
    click = std::move(on_click);
    if (on_service) {
      on_service(available);
    }
  }
  void post(const ChatNotice& notice, std::function<void(const std::string&)> on_refused) override {
    posted.push_back(notice);
    if (!available && on_refused) {
      on_refused("no notification service");
    }
  }

  bool available = true;
  int starts = 0;
  std::function<void(const std::string&)> click;
  std::vector<ChatNotice> posted;
};

}  // namespace tovu::platform
