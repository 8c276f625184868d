#include "http/bounded_json.hpp"

#include <vector>

namespace tovu::http {

namespace {

using json = nlohmann::json;

// Builds the document from the parser's events, refusing a container that would open one level
// too deep and remembering which top-level member it was in.
class BoundedBuilder {
 public:
  bool null() { return put(json(nullptr)); }
  bool boolean(bool value) { return put(json(value)); }
  bool number_integer(json::number_integer_t value) { return put(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return put(json(value)); }
  bool number_float(json::number_float_t value, const json::string_t&) { return put(json(value)); }
  bool string(json::string_t& value) { return put(json(std::move(value))); }
  bool binary(json::binary_t& value) { return put(json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    if (open_.size() == 1)
      field_ = name;
    member_ = &(*open_.back())[name];
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& error) {
    // 406 is the parser's "number overflow": valid JSON that no double holds.
    fail(error.id == 406 ? JsonFault::Kind::number_out_of_range : JsonFault::Kind::syntax);
    return false;
  }

  ParsedJson result() && {
    if (fault_)
      return {json(), std::move(fault_)};
    return {std::move(root_), std::nullopt};
  }

 private:
  // Places a value where the parser is: the root, the next array element or the last key's slot.
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool put(json value) {
    place(std::move(value));
    return true;
  }
  bool open(json container) {
    if (open_.size() >= kMaxJsonDepth) {
      fail(JsonFault::Kind::too_deep);
      return false;
    }
    // The parent is not touched again until this container closes, so the pointer stays valid.
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  void fail(JsonFault::Kind kind) { fault_ = JsonFault{kind, field_}; }

  json root_;
  std::vector<json*> open_;
  json* member_ = nullptr;
  std::string field_;
  std::optional<JsonFault> fault_;
};

}  // namespace

ParsedJson parse_bounded_json(std::string_view text) {
  BoundedBuilder builder;
  json::sax_parse(text.begin(), text.end(), &builder);
  return std::move(builder).result();
}

}  // namespace tovu::http
