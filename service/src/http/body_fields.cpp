/*
 * Reads typed values from a JSON object body, recording each problem with its field name instead
 * of throwing, so check can raise one 422 that lists every rejected field. The required forms wrap
 * the optional ones. They add the missing message only when the field has no error yet, so each
 * bad field is named once.
 */
#include "http/body_fields.hpp"

#include <algorithm>
#include <limits>

namespace tovu::http {

std::optional<std::string> BodyFields::optional_text(const std::string& name, TextRule rule) {
  // A body that is not an object, a missing key and null all read as absent.
  if (!body_.is_object() || !body_.contains(name) || body_[name].is_null())
    return std::nullopt;
  const auto& value = body_[name];
  // An integer is accepted as its decimal text, e.g. 42 becomes "42".
  if (value.is_number_integer())
    return value.dump();
  if (!value.is_string()) {
    reject(name, "O campo " + name + " deve ser um texto.");
    return std::nullopt;
  }
  const auto& text = value.get_ref<const std::string&>();
  if (auto fault = text_rule_fault(text, rule, name)) {
    reject(name, std::move(*fault));
    return std::nullopt;
  }
  return text;
}

std::string BodyFields::text(const std::string& name, const std::string& message_if_missing,
                             TextRule rule) {
  auto value = optional_text(name, rule);
  // Blank means only spaces, tabs and line breaks, e.g. "  \n".
  const bool blank = value && value->find_first_not_of(" \t\r\n") == std::string::npos;
  if ((!value || blank) && !has_error(name))
    reject(name, message_if_missing);
  return value.value_or("");
}

std::optional<std::string> BodyFields::optional_email(const std::string& name) {
  auto value = optional_text(name, text_rule::kEmail);
  if (!value)
    return std::nullopt;
  std::string email = normalise_email(std::move(*value));
  if (email.empty())
    return std::nullopt;  // blank reads as absent
  if (!is_valid_email(email)) {
    reject(name, "E-mail inválido.");
    return std::nullopt;
  }
  return email;
}

std::string BodyFields::email(const std::string& name, const std::string& message_if_missing) {
  auto value = optional_email(name);
  if (!value && !has_error(name))
    reject(name, message_if_missing);
  return value.value_or("");
}

std::optional<int64_t> BodyFields::optional_integer(const std::string& name) {
  if (!body_.is_object() || !body_.contains(name) || body_[name].is_null())
    return std::nullopt;
  const auto& value = body_[name];
  // An unsigned number above the int64 maximum does not fit and falls through to the rejection.
  const bool fits = !value.is_number_unsigned() ||
                    value.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max());
  if (value.is_number_integer() && fits)
    return value.get<int64_t>();
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // At most 18 digits keeps stoll from overflowing. A sign, a decimal point or a 19-digit string
    // is rejected.
    if (!text.empty() && text.size() < 19 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::stoll(text);
  }
  reject(name, "O campo " + name + " deve ser um número.");
  return std::nullopt;
}

int64_t BodyFields::integer(const std::string& name, const std::string& message_if_missing) {
  auto value = optional_integer(name);
  if (!value && !has_error(name))
    reject(name, message_if_missing);
  // A missing field yields 0 alongside the recorded error.
  return value.value_or(0);
}

std::optional<bool> BodyFields::optional_bool(const std::string& name) {
  if (!body_.is_object() || !body_.contains(name) || body_[name].is_null())
    return std::nullopt;
  const auto& value = body_[name];
  if (value.is_boolean())
    return value.get<bool>();
  // Any nonzero integer reads as true, and 0 as false.
  if (value.is_number_integer())
    return value.get<int64_t>() != 0;
  reject(name, "O campo " + name + " deve ser verdadeiro ou falso.");
  return std::nullopt;
}

void BodyFields::reject(const std::string& name, std::string error) {
  errors_.push_back({name, std::move(error)});
}

bool BodyFields::has_error(const std::string& name) const {
  return std::any_of(errors_.begin(), errors_.end(),
                     [&](const FieldError& e) { return e.field == name; });
}

void BodyFields::check(const std::string& message) const {
  // Throws only when something was rejected. errors_ is kept, so calling check again throws again.
  if (!errors_.empty())
    throw unprocessable(message, errors_);
}

}  // namespace tovu::http
