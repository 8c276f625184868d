#pragma once

#include "shell/command_table.h"

namespace tovu {

// The six commands the client calls by name, with the arguments each requires:
//   set_dock_badge(label: string|null)              -> null
//   get_idle_seconds()                               -> number (negative: cannot tell)
//   open_native_url(url: string)                     -> boolean
//   set_titlebar_color(r, g, b: number, dark: bool)  -> null
//   set_nav_enabled(back: bool, forward: bool)       -> null
//   send_chat_notification(title, body, route, identifier, threadId: string) -> true
// Arguments are checked by the shell before a command runs. The desktop work behind each
// command belongs to the platform layer; until it is connected, each answers the neutral value
// the client treats as "nothing happened" (no idle time known, no native application opened).
shell::CommandTable host_commands();

}  // namespace tovu
