#pragma once

#include <cmath>
#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>

namespace tovu::loadgen {

// Builds one flat JSON object of numbers, for the reports on standard output.
class JsonLine {
 public:
  JsonLine& add(std::string_view key, double value, int digits = 3) {
    start(key);
    if (!std::isfinite(value)) {
      text_ += "null";
    } else {
      char number[64];
      std::snprintf(number, sizeof number, "%.*f", digits, value);
      text_ += number;
    }
    return *this;
  }
  template <std::integral Count>
  JsonLine& add(std::string_view key, Count value) {
    start(key);
    text_ += std::to_string(value);
    return *this;
  }
  // A member whose value is already JSON (a string literal or a nested object).
  JsonLine& add_raw(std::string_view key, std::string_view json) {
    start(key);
    text_ += json;
    return *this;
  }
  std::string str() const { return text_ + "}"; }

 private:
  void start(std::string_view key) {
    text_ += text_.size() > 1 ? ",\"" : "\"";
    text_.append(key).append("\":");
  }
  std::string text_ = "{";
};

}  // namespace tovu::loadgen
