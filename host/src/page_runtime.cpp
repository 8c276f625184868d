#include "page_runtime.h"

#include "shell/json.h"

namespace tovu {

std::string page_runtime_script(std::string_view service_url) {
  const shell::Json runtime = {{"serviceUrl", service_url}};
  // JSON is a JavaScript expression; dump() escapes quotes and control characters.
  return "window.__TOVU_RUNTIME__ = Object.freeze(" + runtime.dump() + ");";
}

}  // namespace tovu
