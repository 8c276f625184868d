/*
 * Maps a request path from the custom scheme to an embedded asset and its content type, falling
 * back step by step to the entry page; the path is percent-decoded first so escaped requests match
 * the map's raw keys.
 */
#include "shell/asset_lookup.h"

#include <array>
#include <optional>

#include "shell/content_types.h"

namespace tovu::shell {
namespace {

constexpr std::string_view kEntryPage = "/index.html";

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

// The content type comes from the served entry's own path, so a fallback to index.html is typed as
// HTML; a null entry gets an empty type.
ResolvedAsset resolved(const AssetEntry* entry) {
  return {entry, entry ? content_type_for(entry->path) : std::string_view{}};
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after '%'; with fewer, or with non-hex digits as in "%zz",
    // the '%' is copied as is and the scan continues.
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto hi = hex_value(text[i + 1]);
      const auto lo = hex_value(text[i + 2]);
      if (hi && lo) {
        out += static_cast<char>(*hi * 16 + *lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

ResolvedAsset resolve_asset(const AssetMap& map, std::string_view request_path) {
  std::string path = percent_decode(request_path);
  if (path.empty() || path == "/") {
    return resolved(map.find(kEntryPage));
  }
  if (path.front() != '/') {
    path.insert(path.begin(), '/');
  }
  if (const auto* exact = map.find(path)) {
    return resolved(exact);
  }
  // "/docs/" and "/docs" both mean the folder's page.
  std::string base = path;
  // Trailing slashes are stripped but never the last character, so "/docs//" becomes "/docs" and
  // then "/docs.html" and "/docs/index.html" are tried.
  while (base.size() > 1 && base.back() == '/') {
    base.pop_back();
  }
  for (const std::string_view suffix : std::array<std::string_view, 2>{".html", "/index.html"}) {
    if (const auto* entry = map.find(base + std::string(suffix))) {
      return resolved(entry);
    }
  }
  return resolved(map.find(kEntryPage));
}

}  // namespace tovu::shell
