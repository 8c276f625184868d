#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/http_error.hpp"
#include "http/text_rules.hpp"

namespace tovu::http {

// Reads fields of a JSON body, collecting every problem so that one 422 names them all. Every
// text passes its rule here (length, control characters), so handlers only see bounded text.
class BodyFields {
 public:
  explicit BodyFields(nlohmann::json body) : body_(std::move(body)) {}

  // A text field; missing, null or blank (when required) is an error named after the field.
  std::string text(const std::string& name, const std::string& message_if_missing,
                   TextRule rule = text_rule::kLine);
  std::optional<std::string> optional_text(const std::string& name,
                                           TextRule rule = text_rule::kLine);
  // An e-mail address, trimmed and lower-cased; an invalid one is rejected and read as "".
  std::string email(const std::string& name, const std::string& message_if_missing);
  std::optional<std::string> optional_email(const std::string& name);
  std::optional<int64_t> optional_integer(const std::string& name);
  int64_t integer(const std::string& name, const std::string& message_if_missing);
  std::optional<bool> optional_bool(const std::string& name);
  const nlohmann::json& raw() const { return body_; }

  void reject(const std::string& name, std::string error);
  bool has_error(const std::string& name) const;
  // Throws the 422 when any field was rejected.
  void check(const std::string& message = "Os dados enviados são inválidos.") const;

 private:
  nlohmann::json body_;
  std::vector<FieldError> errors_;
};

}  // namespace tovu::http
