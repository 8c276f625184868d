#pragma once

#include <memory>
#include <string>

#include "chat_notifications.h"
#include "platform/desktop.h"
#include "shell/command_table.h"
#include "titlebar_buttons.h"

namespace tovu {

// What the commands act on: the desktop's features and the two host modules.
struct HostServices {
  platform::Desktop desktop;
  std::shared_ptr<TitlebarButtons> titlebar;
  std::shared_ptr<ChatNotifications> notifications;
};

// The six commands the client calls by name, with the arguments each requires:
//   set_dock_badge(label: string|null)              -> null
//   get_idle_seconds()                               -> number (negative: cannot tell)
//   open_native_url(url: string)                     -> boolean
//   set_titlebar_color(r, g, b: number, dark: bool)  -> null
//   set_nav_enabled(back: bool, forward: bool)       -> null
//   send_chat_notification(title, body, route, identifier, threadId: string) -> true
// Arguments are checked by the shell before a command runs. A service left empty makes its
// command answer the neutral value (no idle time known, no native application opened).
shell::CommandTable host_commands(HostServices services);

// True for what open_native_url hands to the desktop: an absolute URL with a scheme that cannot
// be read as an option.
bool native_url_acceptable(const std::string& url);

}  // namespace tovu
