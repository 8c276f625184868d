/*
 * Maps request paths onto files under a web root and answers with the whole file, its content type
 * and caching headers. serve builds a relative path segment by segment, tries that file through
 * file_response, and otherwise falls back to index.html; content_type_for picks the type by
 * extension.
 */
#include "http/static_files.hpp"

#include <array>
#include <fstream>
#include <sstream>
#include <utility>

#include "http/http_error.hpp"
#include "http/router.hpp"

namespace tovu::http {

namespace {

// Looked up by exact extension, case included, so "logo.PNG" gets the default type below.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".mp3", "audio/mpeg"},
    {".m4a", "audio/mp4"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
}};

}  // namespace

std::string_view content_type_for(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  for (const auto& [known, type] : kContentTypes) {
    if (extension == known)
      return type;
  }
  return "application/octet-stream";
}

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<Response> StaticFiles::file_response(const std::filesystem::path& file) const {
  std::error_code error;
  // The error_code overload reports failure instead of throwing; directories and missing paths
  // both give nothing, which lets serve fall back.
  if (!std::filesystem::is_regular_file(file, error))
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  Response response;
  response.body = std::move(contents).str();
  response.headers.set("Content-Type", std::string(content_type_for(file)));
  response.headers.set("X-Content-Type-Options", "nosniff");
  // Vite names files under /assets by their hash: they never change; the entry page always may.
  const bool hashed = file.parent_path().filename() == "assets";
  // Only the immediate parent counts: root/assets/app-1a2b.js is cached for a year,
  // root/assets/img/logo.png is not.
  response.headers.set("Cache-Control",
                       hashed ? "public, max-age=31536000, immutable" : "no-cache");
  return response;
}

std::optional<Response> StaticFiles::serve(const Request& request) const {
  if (request.method != "GET" && request.method != "HEAD")
    return std::nullopt;
  std::filesystem::path relative;
  for (std::string_view part : split_path(request.path)) {
    // Never step outside the web root, and never serve hidden files (build records such as
    // .vite/manifest.json) other than .well-known.
    const bool hidden = part.starts_with('.') && part != ".well-known";
    // The segments "." and ".." start with a dot, so they count as hidden too and end in 404,
    // which keeps the path inside root_.
    if (hidden || part.find('\0') != std::string_view::npos)
      throw HttpError(404, "Não encontrado.");
    relative /= std::string(part);
  }
  // A path with no segments goes straight to index.html.
  if (!relative.empty()) {
    if (auto response = file_response(root_ / relative))
      return response;
    const auto accept = request.header("Accept");
    const bool wants_page = accept && accept->find("text/html") != std::string_view::npos;
    if (relative.has_extension() && !wants_page)
      throw HttpError(404, "Não encontrado.");
  }
  if (auto response = file_response(root_ / "index.html"))
    return response;
  throw HttpError(404, "Não encontrado.");
}

}  // namespace tovu::http
