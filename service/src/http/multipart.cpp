/*
 * Parses a multipart/form-data body held in memory. Each part's headers give a field name, an
 * optional filename and a content type; plain fields go into the form's map, and file parts are
 * written to new files under the upload directory. Limits are checked for each part before writing
 * and throw 413, while structural problems throw 400 through malformed. The returned form owns the
 * written files, and its destructor deletes them.
 */
#include "http/multipart.hpp"

#include <unistd.h>
#include <atomic>
#include <fstream>

#include "http/http_error.hpp"

namespace tovu::http {

namespace {

// Shared by all threads. Combined with the process id, it gives each stored file a distinct name
// that never uses the client's name.
std::atomic<uint64_t> upload_counter{0};

// Removes spaces and tabs at the front, and spaces, tabs and CR at the back.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The value of `name=` in a header such as: form-data; name="file"; filename="a.png".
std::optional<std::string> parameter(std::string_view header, std::string_view name) {
  // A match counts only where the name starts a word (start, space or ';') and is followed
  // directly by '='. So a search for "name" in `form-data; name="file"; filename="a.png"` gives
  // "file" and skips the "name" inside "filename=".
  size_t at = 0;
  while ((at = header.find(name, at)) != std::string_view::npos) {
    const bool starts_word = at == 0 || header[at - 1] == ' ' || header[at - 1] == ';';
    const size_t eq = at + name.size();
    if (starts_word && eq < header.size() && header[eq] == '=') {
      std::string_view rest = header.substr(eq + 1);
      // A quoted value ends at the next quote, and an unclosed quote yields nothing. An unquoted
      // value runs to the next ';' and is trimmed.
      if (!rest.empty() && rest.front() == '"') {
        const size_t close = rest.find('"', 1);
        if (close == std::string_view::npos)
          return std::nullopt;
        return std::string(rest.substr(1, close - 1));
      }
      return std::string(trim(rest.substr(0, rest.find(';'))));
    }
    // Resumes the search after this occurrence.
    at = eq;
  }
  return std::nullopt;
}

[[noreturn]] void malformed() {
  throw HttpError(400, "Formulário inválido.");
}

}  // namespace

MultipartForm::~MultipartForm() {
  for (const auto& file : files) {
    std::error_code ignored;
    // The error_code overload keeps a file that was already moved or removed from making the
    // destructor throw.
    std::filesystem::remove(file.stored_at, ignored);
  }
}

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  // The prefix comparison is case-sensitive. The boundary parameter may appear anywhere after it.
  if (content_type.substr(0, 19) != "multipart/form-data")
    return std::nullopt;
  auto boundary = parameter(content_type, "boundary");
  // An empty boundary, or one longer than 200 characters, counts as no multipart body.
  if (!boundary || boundary->empty() || boundary->size() > 200)
    return std::nullopt;
  return boundary;
}

MultipartForm parse_multipart(std::string_view body, std::string_view boundary,
                              const std::filesystem::path& upload_dir,
                              const MultipartLimits& limits) {
  // If anything throws later, this form's destructor removes the files written so far.
  MultipartForm form;
  const std::string delimiter = "--" + std::string(boundary);
  // Text before the first delimiter is skipped.
  size_t at = body.find(delimiter);
  if (at == std::string_view::npos)
    malformed();
  at += delimiter.size();
  while (true) {
    // "--" right after a delimiter ends the body, and anything after it is ignored.
    if (body.substr(at, 2) == "--")
      return form;  // closing delimiter
    if (body.substr(at, 2) != "\r\n")
      malformed();
    at += 2;
    // A part's headers end at its first blank line.
    const size_t headers_end = body.find("\r\n\r\n", at);
    if (headers_end == std::string_view::npos)
      malformed();
    std::optional<std::string> name, filename;
    std::string content_type = "application/octet-stream";
    std::string_view headers = body.substr(at, headers_end - at);
    while (!headers.empty()) {
      const size_t line_end = headers.find("\r\n");
      std::string_view line = headers.substr(0, line_end);
      headers =
          line_end == std::string_view::npos ? std::string_view() : headers.substr(line_end + 2);
      const size_t colon = line.find(':');
      // Header lines without a colon are skipped.
      if (colon == std::string_view::npos)
        continue;
      std::string key(trim(line.substr(0, colon)));
      for (char& c : key)
        c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
      const std::string_view value = trim(line.substr(colon + 1));
      if (key == "content-disposition") {
        // A later Content-Disposition line replaces both the name and the filename taken from an
        // earlier one.
        name = parameter(value, "name");
        filename = parameter(value, "filename");
      } else if (key == "content-type") {
        content_type = std::string(value);
      }
    }
    const size_t content_start = headers_end + 4;
    // The CRLF before the next delimiter belongs to the delimiter, not to the content.
    const size_t next = body.find("\r\n" + delimiter, content_start);
    if (next == std::string_view::npos || !name)
      malformed();
    const std::string_view content = body.substr(content_start, next - content_start);
    if (filename) {
      // Checked before writing, so with the default limits the 21st file fails with 413 before it
      // reaches the disk.
      if (form.files.size() >= limits.max_files)
        throw HttpError(413, "Arquivos demais.");
      if (content.size() > limits.max_file_bytes)
        throw HttpError(413, "Arquivo grande demais.");
      std::filesystem::create_directories(upload_dir);
      const auto stored = upload_dir / ("upload-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(upload_counter++));
      std::ofstream out(stored, std::ios::binary);
      out.write(content.data(), static_cast<std::streamsize>(content.size()));
      // A failed write is a plain runtime_error, not an HttpError.
      if (!out)
        throw std::runtime_error("cannot store upload");
      // filename="" still makes the part a file, because only the parameter's presence is tested.
      form.files.push_back({*name, *filename, content_type, stored, content.size()});
    } else {
      if (content.size() > limits.max_field_bytes)
        throw HttpError(413, "Campo grande demais.");
      // When a field name repeats, the last value wins.
      form.fields[*name] = std::string(content);
    }
    // Skips the CRLF and the delimiter, so the next pass tests for "--" or CRLF.
    at = next + 2 + delimiter.size();
  }
}

}  // namespace tovu::http
