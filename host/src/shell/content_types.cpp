/*
 * Maps an asset path to the MIME type it is served with, looking only at the last path segment. It
 * checks one special file name first, then the lowercased extension after the last dot against a
 * fixed table. Anything unknown or without an extension falls back to application/octet-stream.
 */
#include "shell/content_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tovu::shell {
namespace {

// Searched linearly, and each extension appears only once, so the order of entries has no effect
// on the result.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kByExtension{{
    {"css", "text/css"},          {"csv", "text/csv"},
    {"gif", "image/gif"},         {"htm", "text/html"},
    {"html", "text/html"},        {"ico", "image/vnd.microsoft.icon"},
    {"jpeg", "image/jpeg"},       {"jpg", "image/jpeg"},
    {"js", "text/javascript"},    {"json", "application/json"},
    {"m4a", "audio/mp4"},         {"map", "application/json"},
    {"mjs", "text/javascript"},   {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},         {"ogg", "audio/ogg"},
    {"otf", "font/otf"},          {"pdf", "application/pdf"},
    {"png", "image/png"},         {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},          {"txt", "text/plain"},
    {"wasm", "application/wasm"}, {"wav", "audio/wav"},
    {"webm", "video/webm"},       {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},       {"woff2", "font/woff2"},
}};

constexpr std::string_view kWoff = "font/woff";
constexpr std::string_view kOctetStream = "application/octet-stream";

}  // namespace

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The site-association file has no extension but must be served as JSON.
  if (name == "apple-app-site-association") {
    return "application/json";
  }
  // Only the last dot counts: "app.min.js" gives "js", while "data.tar.gz" gives "gz" and falls
  // back to octet-stream.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return kOctetStream;
  }
  // A lowercased copy lets "Logo.PNG" and "logo.png" both give image/png; a name ending in a dot
  // yields an empty extension and ends at octet-stream.
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "woff") {
    return kWoff;
  }
  for (const auto& [known, type] : kByExtension) {
    if (known == ext) {
      return type;
    }
  }
  return kOctetStream;
}

}  // namespace tovu::shell
