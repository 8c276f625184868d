#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/asset_map.h"

namespace tovu::shell {

// The custom scheme the host serves its own pages on, and the one host name it answers.
inline constexpr std::string_view kAppScheme = "tovu-app";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "tovu-app://localhost";

// The URL a window opens for one of the embedded pages. The entry page "index.html" opens at the
// origin's root, which serves it, so that the client's router starts at "/".
std::string page_url(std::string_view page);

// Registers the scheme on `context` (secure and CORS-enabled, so that fetch, storage and
// top-level navigations behave as on https) and serves every request from `assets`.
// `assets` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetMap& assets);

}  // namespace tovu::shell
