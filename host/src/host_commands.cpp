/*
 * Builds the table of host commands the client calls by name. Each command is a lambda sharing one
 * copy of HostServices and reading its already-checked arguments from JSON. When the desktop
 * feature or host module it needs is absent, a command skips the work and still answers its fixed
 * value.
 */
#include "host_commands.h"

#include <glib.h>

#include <optional>

namespace tovu {
namespace {

using shell::ArgType;
using shell::CallContext;
using shell::Json;

}  // namespace

bool native_url_acceptable(const std::string& url) {
  // Refuses an empty string and a leading '-', which a launched program could read as an option.
  // g_uri_is_valid then requires an absolute URI with a scheme: "mailto:a@b" passes, "/tmp/file"
  // does not.
  return !url.empty() && url.front() != '-' &&
         g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr) != 0;
}

shell::CommandTable host_commands(HostServices services) {
  // All lambdas copy this one shared_ptr, so the services live as long as the table's handlers,
  // not the argument.
  const auto s = std::make_shared<HostServices>(std::move(services));
  shell::CommandTable table;
  table.add({"set_dock_badge",
             {{"label", ArgType::string_or_null}},
             [s](const Json& args, CallContext& context) {
               std::optional<std::string> label;
               // A null or missing label leaves label empty, and the empty optional is passed on
               // to the badge service.
               if (const auto it = args.find("label"); it != args.end() && it->is_string()) {
                 label = it->get<std::string>();
               }
               if (s->desktop.badge) {
                 s->desktop.badge->set_badge(context.window, label);
               }
               return Json(nullptr);
             }});
  table.add({"get_idle_seconds", {}, [s](const Json&, CallContext&) {
               // -1.0 is the negative "cannot tell" answer when no idle service exists.
               return Json(s->desktop.idle ? s->desktop.idle->idle_seconds() : -1.0);
             }});
  table.add({"open_native_url", {{"url", ArgType::string}}, [s](const Json& args, CallContext&) {
               const auto& url = args.at("url").get_ref<const std::string&>();
               // Short-circuits: launch runs only for an acceptable URL and when the service
               // exists; any failure answers false.
               return Json(native_url_acceptable(url) && s->desktop.native_urls &&
                           s->desktop.native_urls->launch(url));
             }});
  table.add({"set_titlebar_color",
             {{"r", ArgType::number},
              {"g", ArgType::number},
              {"b", ArgType::number},
              {"dark", ArgType::boolean}},
             [s](const Json& args, CallContext& context) {
               if (s->desktop.titlebar_look) {
                 // The colour components are passed on as given, as doubles.
                 s->desktop.titlebar_look->apply(context.window,
                                                 {.r = args.at("r").get<double>(),
                                                  .g = args.at("g").get<double>(),
                                                  .b = args.at("b").get<double>(),
                                                  .dark = args.at("dark").get<bool>()});
               }
               return Json(nullptr);
             }});
  table.add({"set_nav_enabled",
             {{"back", ArgType::boolean}, {"forward", ArgType::boolean}},
             [s](const Json& args, CallContext& context) {
               if (s->titlebar) {
                 s->titlebar->set_nav_enabled(context.app, args.at("back").get<bool>(),
                                              args.at("forward").get<bool>());
               }
               return Json(nullptr);
             }});
  table.add({"send_chat_notification",
             {{"title", ArgType::string},
              {"body", ArgType::string},
              {"route", ArgType::string},
              {"identifier", ArgType::string},
              {"threadId", ArgType::string}},
             [s](const Json& args, CallContext&) {
               if (s->notifications) {
                 const auto text = [&args](const char* key) {
                   return args.at(key).get<std::string>();
                 };
                 s->notifications->send(text("title"), text("body"), text("route"),
                                        text("identifier"), text("threadId"));
               }
               // Answers true even without a notification module, and before the notice is posted.
               return Json(true);
             }});
  return table;
}

}  // namespace tovu
