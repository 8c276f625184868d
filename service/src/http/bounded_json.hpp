#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovu::http {

// Copying, merging and writing a JSON document recurse once per level of nesting, so every
// document that comes from outside (request bodies, realtime messages) or from storage is read
// with this bound; deeper ones are refused while parsing, before anything walks them.
inline constexpr size_t kMaxJsonDepth = 64;

struct JsonFault {
  enum class Kind { syntax, too_deep, number_out_of_range } kind = Kind::syntax;
  std::string field;  // the top-level member that holds the fault; "" when it lies at the root
};

struct ParsedJson {
  nlohmann::json value;  // null when refused
  std::optional<JsonFault> fault;
};

ParsedJson parse_bounded_json(std::string_view text);

}  // namespace tovu::http
