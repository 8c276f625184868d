#include "host_commands.h"

namespace tovu {
namespace {

using shell::ArgType;
using shell::CallContext;
using shell::Json;

}  // namespace

shell::CommandTable host_commands() {
  shell::CommandTable table;
  table.add({"set_dock_badge", {{"label", ArgType::string_or_null}}, [](const Json&, CallContext&) {
               return Json(nullptr);
             }});
  table.add({"get_idle_seconds", {}, [](const Json&, CallContext&) { return Json(-1.0); }});
  table.add({"open_native_url", {{"url", ArgType::string}}, [](const Json&, CallContext&) {
               return Json(false);
             }});
  table.add({"set_titlebar_color",
             {{"r", ArgType::number},
              {"g", ArgType::number},
              {"b", ArgType::number},
              {"dark", ArgType::boolean}},
             [](const Json&, CallContext&) { return Json(nullptr); }});
  table.add({"set_nav_enabled",
             {{"back", ArgType::boolean}, {"forward", ArgType::boolean}},
             [](const Json&, CallContext&) { return Json(nullptr); }});
  table.add({"send_chat_notification",
             {{"title", ArgType::string},
              {"body", ArgType::string},
              {"route", ArgType::string},
              {"identifier", ArgType::string},
              {"threadId", ArgType::string}},
             [](const Json&, CallContext&) { return Json(true); }});
  return table;
}

}  // namespace tovu
