#pragma once

#include <string>
#include <string_view>

#include "shell/asset_map.h"

namespace tovu::shell {

// What the custom scheme serves for one request path.
struct ResolvedAsset {
  const AssetEntry* entry = nullptr;  // null only when the map has no entry page at all
  std::string_view content_type;
};

// "%2F"-style escapes become bytes; malformed escapes are kept as they are.
std::string percent_decode(std::string_view text);

// The serving lookup: percent-decode; an empty path or "/" means index.html; then try the path,
// the path + ".html", the path + "/index.html", and finally index.html, so that a reload on any of
// the client's routes shows the entry page. The content type follows the served file's extension.
ResolvedAsset resolve_asset(const AssetMap& map, std::string_view request_path);

}  // namespace tovu::shell
