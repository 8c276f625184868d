#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace tovu::http {

// Cross-origin rules: the desktop host's scheme origin and the configured web origins may call
// the API with credentials; other origins get no CORS headers, so browsers refuse them.
class Cors {
 public:
  explicit Cors(std::vector<std::string> allowed_origins);

  bool allows(std::string_view origin) const;
  // The answer to an OPTIONS preflight, or nothing when the request is not one.
  std::optional<Response> preflight(const Request& request) const;
  void decorate(const Request& request, Response& response) const;

 private:
  std::vector<std::string> allowed_;
};

// The origin of the desktop host's pages.
inline constexpr const char* kHostOrigin = "tovu-app://localhost";

}  // namespace tovu::http
