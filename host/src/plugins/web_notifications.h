#pragma once

#include <functional>
#include <string>

#include "shell/plugin_registry.h"

namespace tovu::plugins {

// Posts one plain notification; answers the reason when it cannot, else an empty text.
using WebNotify = std::function<std::string(const std::string& title, const std::string& body)>;

// A `GNotification` of the running application without a default action or route: the same
// desktop notification service as the chat notifications, but a click only activates the
// application (which brings the window back), as a web notification's click does.
std::string post_web_notification(const std::string& title, const std::string& body);

// `notification:is_permission_granted` → true, `notification:request_permission` → "granted"
// (the host grants its own pages, the only ones it serves), `notification:notify {title, body?}`
// → null through `notify`.
shell::Plugin notification_plugin(WebNotify notify);

}  // namespace tovu::plugins
