/*
 * Implements the request and response helpers. Headers keep their fields in a vector, so lookups
 * are linear scans where the first match wins. Path and query text is percent-decoded, ids are
 * parsed, and a request body becomes JSON, with bounded-JSON faults turned into 400 or 422
 * HttpErrors. The Response builders set the status, the content type and the serialized body.
 */
#include "http/message.hpp"

#include <strings.h>
#include <stdexcept>

#include "http/bounded_json.hpp"
#include "http/http_error.hpp"

namespace tovu::http {

namespace {

// Sizes are compared first, so "Host" against "Hostname" fails before strncasecmp, which then
// compares the whole name.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

// Only the first field of that name is returned; later duplicates added by add are reachable only
// through all().
std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& [field, value] : fields_) {
    if (same_name(field, name))
      return std::string_view(value);
  }
  return std::nullopt;
}

// Replaces only the first field with a matching name; other fields of that name stay unchanged.
void Headers::set(std::string name, std::string value) {
  for (auto& field : fields_) {
    if (same_name(field.first, name)) {
      field.second = std::move(value);
      return;
    }
  }
  fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow '%'. A trailing "%4" or a sequence such as "%zz" is copied as it
    // is, while "%2F" yields '/'.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The 18-digit cap keeps the value below 10^18, so the accumulation stays within int64_t. "0007"
// parses to 7, and a 19-digit id is refused.
std::optional<int64_t> parse_id(std::string_view text) {
  if (text.empty() || text.size() > 18)
    return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::string> Request::query(std::string_view key) const {
  std::string_view rest = query_string;
  while (!rest.empty()) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    size_t eq = pair.find('=');
    std::string name = percent_decode(pair.substr(0, eq));
    // The name is decoded before the comparison, so "a%62=1" matches key "ab". '+' is not turned
    // into a space in names, and the first matching pair wins.
    if (name != key)
      continue;
    // "flag" without '=' yields an empty string, while an absent key yields nullopt.
    if (eq == std::string_view::npos)
      return std::string();
    std::string value(pair.substr(eq + 1));
    // '+' becomes a space before decoding, so a literal plus must arrive as %2B, which decodes
    // afterwards and stays '+'.
    for (char& c : value) {
      if (c == '+')
        c = ' ';
    }
    return percent_decode(value);
  }
  return std::nullopt;
}

const std::string& Request::param(std::string_view name) const {
  auto found = path_params.find(name);
  if (found == path_params.end())
    throw std::out_of_range("no path parameter " + std::string(name));
  return found->second;
}

nlohmann::json Request::json_body() const {
  // An empty body reads as an empty object, so handlers reading optional members need no special
  // case.
  if (body.empty())
    return nlohmann::json::object();
  ParsedJson parsed = parse_bounded_json(body);
  if (!parsed.fault)
    return std::move(parsed.value);
  // Faults that name no top-level member are reported under "body".
  const std::string field = parsed.fault->field.empty() ? "body" : parsed.fault->field;
  switch (parsed.fault->kind) {
    case JsonFault::Kind::too_deep:
      throw unprocessable(
          "Os dados enviados são inválidos.",
          {{field, "Aninhamento além de " + std::to_string(kMaxJsonDepth) + " níveis."}});
    case JsonFault::Kind::number_out_of_range:
      throw unprocessable("Os dados enviados são inválidos.",
                          {{field, "Número fora do intervalo aceito."}});
    case JsonFault::Kind::syntax:
      break;
  }
  // Reached only for syntax faults, since the other two cases throw.
  throw HttpError(400, "Corpo da requisição inválido.", "invalid_json");
}

Response Response::json(int status, const nlohmann::json& value) {
  Response response;
  response.status = status;
  response.headers.set("Content-Type", "application/json");
  // Compact output. Invalid UTF-8 in strings is replaced instead of making dump throw.
  response.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

// Carries no body and no Content-Type.
Response Response::no_content() {
  Response response;
  response.status = 204;
  return response;
}

}  // namespace tovu::http
