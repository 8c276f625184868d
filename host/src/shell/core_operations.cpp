/*
 * Builds the shell's operation areas as Plugins whose operations all answer through a ReplyFn. The
 * "app" answers are fixed when the areas are built, from the config and the running WebKit
 * version. The "window" operations read or act on the calling window passed in CallContext at each
 * call. "event" forwards a named payload to the application for every page. core_operations
 * returns the three areas in the order app, window, event.
 */
#include "shell/core_operations.h"

#include <webkit2/webkit2.h>

#include <string>

#include "shell/application.h"

namespace tovu::shell {
namespace {

// Captures the value once, so every call replies with the same Json whatever its arguments or
// caller.
OperationFn answer(Json value) {
  return [value = std::move(value)](const Json&, CallContext&, ReplyFn reply) {
    reply(BridgeReply::success(value));
  };
}

// Wraps a function of the calling window and sends its return value as the success reply, so the
// actions return a null Json to reply null.
template <typename F>
OperationFn on_window(F read) {
  return [read](const Json&, CallContext& context, ReplyFn reply) {
    reply(BridgeReply::success(read(context.window)));
  };
}

Plugin app_area(const ShellConfig& config) {
  // Formats the running WebKit version: major 2, minor 44, micro 1 gives "webkitgtk 2.44.1".
  const std::string shell_version = "webkitgtk " + std::to_string(webkit_get_major_version()) +
                                    "." + std::to_string(webkit_get_minor_version()) + "." +
                                    std::to_string(webkit_get_micro_version());
  Plugin area{.name = "app"};
  area.operations["name"] = answer(config.product_name);
  area.operations["version"] = answer(config.version);
  area.operations["identifier"] = answer(config.app_id);
  area.operations["shell_version"] = answer(shell_version);
  area.operations["supports_multiple_windows"] = answer(false);
  return area;
}

// Reading the calling window's state; and, as the host's choice, letting its pages show,
// un-minimise and focus their own window (the client asks for it after a notification click or
// a link into the application). No page can hide, move, resize or close a window.
Plugin window_area() {
  Plugin area{.name = "window"};
  area.operations["is_visible"] = on_window([](Window& w) { return w.is_visible(); });
  area.operations["is_focused"] = on_window([](Window& w) { return w.is_focused(); });
  area.operations["is_minimized"] = on_window([](Window& w) { return w.is_minimized(); });
  area.operations["is_maximized"] = on_window([](Window& w) { return w.is_maximized(); });
  area.operations["title"] = on_window([](Window& w) { return w.title(); });
  area.operations["inner_size"] = on_window([](Window& w) {
    const auto [width, height] = w.size();
    return Json{{"width", width}, {"height", height}};
  });
  area.operations["show"] = on_window([](Window& w) {
    w.show();
    return Json(nullptr);
  });
  area.operations["unminimize"] = on_window([](Window& w) {
    w.unminimize();
    return Json(nullptr);
  });
  area.operations["set_focus"] = on_window([](Window& w) {
    w.set_focus();
    return Json(nullptr);
  });
  return area;
}

// Page-to-page events through the host: every window's listeners receive them.
Plugin event_area() {
  Plugin area{.name = "event"};
  area.operations["emit"] = [](const Json& args, CallContext& context, ReplyFn reply) {
    const auto event = args.find("event");
    // A missing, non-string or empty event name gets a failure reply and emits nothing; `payload`
    // is optional and defaults to null.
    if (event == args.end() || !event->is_string() ||
        event->get_ref<const std::string&>().empty()) {
      reply(BridgeReply::failure(
          "invalid args `event` for command `event:emit`: expected a non-empty string"));
      return;
    }
    context.app.emit(event->get<std::string>(), args.value("payload", Json(nullptr)));
    reply(BridgeReply::success(nullptr));
  };
  return area;
}

}  // namespace

std::vector<Plugin> core_operations(const ShellConfig& config) {
  std::vector<Plugin> areas;
  areas.push_back(app_area(config));
  areas.push_back(window_area());
  areas.push_back(event_area());
  return areas;
}

}  // namespace tovu::shell
