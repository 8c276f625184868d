#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "http/message.hpp"

namespace tovu::http {

// Thrown by handlers; the server turns it into the contract's failure answer:
// the status carries the class, the body holds `message` and, when set, `error`, `errors`, `data`.
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, std::string message, nlohmann::json error = nullptr,
            nlohmann::json errors = nullptr, nlohmann::json data = nullptr);

  int status() const { return status_; }
  Response to_response() const;

 private:
  int status_;
  nlohmann::json error_;
  nlohmann::json errors_;
  nlohmann::json data_;
};

// One rejected field of a 422 answer.
struct FieldError {
  std::string field;
  std::string error;
};

HttpError unprocessable(std::string message, const std::vector<FieldError>& fields);

}  // namespace tovu::http
