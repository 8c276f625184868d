#pragma once

#include <filesystem>
#include <optional>

#include "http/message.hpp"

namespace tovu::http {

// Serves the built web client for browsers. Paths that name no file fall back to index.html,
// so a reload on any client route shows the application; a missing file with an extension
// (a stale script, an image) is a plain 404 unless a browser asks for a page.
class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root);

  // Nothing when the request is not a GET or HEAD.
  std::optional<Response> serve(const Request& request) const;

 private:
  std::optional<Response> file_response(const std::filesystem::path& file) const;
  std::filesystem::path root_;
};

std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace tovu::http
