/*
 * Builds the contract's failure answers: an HttpError carries a status, a message and optional
 * JSON parts, and to_response puts whichever parts are set into one JSON body. unprocessable packs
 * per-field rejections into a 422.
 */
#include "http/http_error.hpp"

namespace tovu::http {

HttpError::HttpError(int status, std::string message, nlohmann::json error, nlohmann::json errors,
                     nlohmann::json data)
    : std::runtime_error(std::move(message)),
      status_(status),
      error_(std::move(error)),
      errors_(std::move(errors)),
      data_(std::move(data)) {}

Response HttpError::to_response() const {
  nlohmann::json body = {{"message", what()}};
  if (!error_.is_null())
    body["error"] = error_;
  if (!errors_.is_null())
    body["errors"] = errors_;
  if (!data_.is_null())
    body["data"] = data_;
  return Response::json(status_, body);
}

HttpError unprocessable(std::string message, const std::vector<FieldError>& fields) {
  // Fields {email,"taken"} and {email,"short"} give two entries in order under "fields", and
  // errors becomes {"email":["taken","short"]}. An empty list still sends "errors" as {}, because
  // the object is not null.
  nlohmann::json listed = nlohmann::json::array();
  nlohmann::json by_field = nlohmann::json::object();
  for (const auto& field : fields) {
    listed.push_back({{"field", field.field}, {"error", field.error}});
    by_field[field.field].push_back(field.error);
  }
  return HttpError(422, std::move(message), {{"fields", listed}}, by_field);
}

}  // namespace tovu::http
