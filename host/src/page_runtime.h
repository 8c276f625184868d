#pragma once

#include <string>
#include <string_view>

namespace tovu {

// The script that defines `window.__TOVU_RUNTIME__` for the client before any page script runs:
// the client takes the service's address from it.
std::string page_runtime_script(std::string_view service_url);

}  // namespace tovu
