#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::http {

// One uploaded file of a multipart/form-data body, already written to disk under a name the
// service made; `client_name` is only what the browser said and is never used as a path.
struct UploadedFile {
  std::string field;
  std::string client_name;
  std::string content_type;
  std::filesystem::path stored_at;
  size_t size = 0;
};

struct MultipartLimits {
  size_t max_files = 20;
  size_t max_file_bytes = 25 * 1024 * 1024;
  size_t max_field_bytes = 1024 * 1024;
};

// A parsed multipart body. The files it wrote are removed when it goes away unless a handler
// moved them elsewhere.
class MultipartForm {
 public:
  MultipartForm() = default;
  MultipartForm(MultipartForm&&) = default;
  MultipartForm& operator=(MultipartForm&&) = default;
  ~MultipartForm();

  std::map<std::string, std::string> fields;
  std::vector<UploadedFile> files;
};

// The boundary of a "multipart/form-data; boundary=..." content type, if it is one.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// Throws HttpError 400 for a malformed body and 413 past the limits.
MultipartForm parse_multipart(std::string_view body, std::string_view boundary,
                              const std::filesystem::path& upload_dir,
                              const MultipartLimits& limits = {});

}  // namespace tovu::http
