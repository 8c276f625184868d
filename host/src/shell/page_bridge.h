#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/bridge_dispatcher.h"
#include "shell/event_queue.h"
#include "shell/handles.h"
#include "shell/main_window.h"

namespace tovu::shell {

// Connects one window's page to the host: installs the page side of the bridge into the host's
// own pages, answers its messages through the dispatcher, and delivers events once the page is
// ready. Lives as long as its window.
class PageBridge {
 public:
  PageBridge(MainWindow& window, AppHandle& app, const BridgeDispatcher& dispatcher);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  void emit(std::string_view event, const Json& payload);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  bool showing_own_page() const;
  void deliver(const PageEvent& event);

  MainWindow& window_;
  AppHandle& app_;
  const BridgeDispatcher& dispatcher_;
  EventQueue queue_;
};

}  // namespace tovu::shell
