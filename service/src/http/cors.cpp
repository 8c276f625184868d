/*
 * Decides, by an exact match on the Origin header, whether a browser may call with credentials. It
 * answers preflights and adds headers to other responses.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace tovu::http {

Cors::Cors(std::vector<std::string> allowed_origins) : allowed_(std::move(allowed_origins)) {
  // The host origin is always allowed, whatever the configuration.
  allowed_.emplace_back(kHostOrigin);
}

bool Cors::allows(std::string_view origin) const {
  return std::find(allowed_.begin(), allowed_.end(), origin) != allowed_.end();
}

std::optional<Response> Cors::preflight(const Request& request) const {
  if (request.method != "OPTIONS" || !request.header("Access-Control-Request-Method"))
    return std::nullopt;
  Response response = Response::no_content();
  auto origin = request.header("Origin");
  // A refused origin still gets 204, but without allow headers the browser blocks the call.
  if (origin && allows(*origin)) {
    response.headers.set("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    auto asked = request.header("Access-Control-Request-Headers");
    response.headers.set("Access-Control-Allow-Headers",
                         asked ? std::string(*asked) : std::string("Content-Type, Authorization"));
    response.headers.set("Access-Control-Max-Age", "600");
  }
  decorate(request, response);
  return response;
}

void Cors::decorate(const Request& request, Response& response) const {
  // Vary goes on every answer because the headers differ by origin.
  response.headers.add("Vary", "Origin");
  auto origin = request.header("Origin");
  if (!origin || !allows(*origin))
    return;
  // The exact origin is echoed, since browsers refuse a wildcard when credentials are allowed.
  response.headers.set("Access-Control-Allow-Origin", std::string(*origin));
  response.headers.set("Access-Control-Allow-Credentials", "true");
}

}  // namespace tovu::http
