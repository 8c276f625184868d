/*
 * Reads and checks structure fields (name, color, photo, switches and parent ids) from a
 * BodyFields, recording each problem on it rather than throwing. path_id is the exception: it
 * throws a 404.
 */
#include "work/structure_fields.hpp"

#include <cctype>
#include <regex>

#include "http/http_error.hpp"

namespace tovu::work {

namespace {

// These are passed to the BodyFields readers; the color rule's 7 fits "#rrggbb".
constexpr http::TextRule kNameRule{120, false};
constexpr http::TextRule kColorRule{7, false};
constexpr http::TextRule kPhotoRule{2'048, false};

// Strips std::isspace characters from both ends: "  Vendas \n" becomes "Vendas", and an all-blank
// text becomes empty.
std::string trimmed(std::string text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.back()))
    text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start]))
    ++start;
  return text.substr(start);
}

}  // namespace

int64_t path_id(const http::Request& request, std::string_view name, const char* not_found) {
  auto id = http::parse_id(request.param(name));
  if (!id)
    throw http::HttpError(404, not_found);
  return *id;
}

bool present(const http::BodyFields& fields, const char* name) {
  // A body that is not an object carries no keys.
  return fields.raw().is_object() && fields.raw().contains(name);
}

std::string read_name(http::BodyFields& fields, const char* name, const std::string& if_missing) {
  return trimmed(fields.text(name, if_missing, kNameRule));
}

std::string read_color(http::BodyFields& fields, const char* name) {
  static const std::regex hex("^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$");
  const std::string color = fields.optional_text(name, kColorRule).value_or("");
  // The format is checked only when the reader has not already recorded an error for the field, so
  // each field gets at most one message.
  if (!color.empty() && !std::regex_match(color, hex) && !fields.has_error(name))
    fields.reject(name, "Use uma cor no formato #rgb ou #rrggbb.");
  return color;
}

std::string read_photo(http::BodyFields& fields, const char* name) {
  const std::string photo = fields.optional_text(name, kPhotoRule).value_or("");
  const bool address = photo.find('/') != std::string::npos;
  if (address && !photo.starts_with("https://") && !photo.starts_with("http://") &&
      !photo.starts_with("/"))
    fields.reject(name, "Endereço de imagem inválido.");
  return photo;
}

std::optional<int64_t> read_flag(http::BodyFields& fields, const char* name) {
  // Absent and null both mean no change.
  if (!present(fields, name) || fields.raw()[name].is_null())
    return std::nullopt;
  const auto& value = fields.raw()[name];
  if (value.is_boolean())
    return value.get<bool>() ? 1 : 0;
  if (value.is_number_integer() && (value.get<int64_t>() == 0 || value.get<int64_t>() == 1))
    return value.get<int64_t>();
  if (value.is_string() && (value == "0" || value == "1"))
    return value == "1" ? 1 : 0;
  // Anything else, such as 2, 1.0 or "true", is recorded as an error and read as no change.
  fields.reject(name, "O campo " + std::string(name) + " deve ser 0 ou 1.");
  return std::nullopt;
}

void check_parent(http::BodyFields& fields, int64_t environment_id, int64_t company_id) {
  // Only mismatches are recorded; the caller must still call check on fields for them to become
  // the 422.
  if (auto sent = fields.optional_integer("environment_id"); sent && *sent != environment_id)
    fields.reject("environment_id", "O registro não pertence a este ambiente.");
  if (auto sent = fields.optional_integer("enterprise_id"); sent && *sent != company_id)
    fields.reject("enterprise_id", "O registro não pertence a esta empresa.");
}

}  // namespace tovu::work
