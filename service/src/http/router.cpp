/*
 * Stores routes as a method plus split segments and matches request paths against them. A route
 * fits when the segment counts agree and every literal segment is equal. Among the fitting routes
 * for the method, the one with the most literals wins, and its parameters fill the request.
 * Registering a route that would match exactly the same paths for the same method throws.
 */
#include "http/router.hpp"

#include <stdexcept>

namespace tovu::http {

// Empty segments are dropped, so "/api//user/" gives ["api","user"] and "/" gives none.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos)
      slash = path.size();
    if (slash > start)
      parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

void Router::add(std::string_view method, std::string_view pattern, Handler handler, Cost cost) {
  Route route{std::string(method), {}, std::move(handler), cost};
  for (std::string_view part : split_path(pattern)) {
    // "{}" stays a literal, and "{id}" becomes the parameter "id".
    bool is_param = part.size() > 2 && part.front() == '{' && part.back() == '}';
    if (is_param)
      part = part.substr(1, part.size() - 2);
    route.segments.push_back({std::string(part), is_param});
  }
  // Parameter names are ignored, so "/user/{id}" and "/user/{uuid}" under the same method collide
  // at setup.
  for (const auto& existing : routes_) {
    if (existing.method != route.method || existing.segments.size() != route.segments.size())
      continue;
    bool same = true;
    for (size_t i = 0; i < route.segments.size() && same; ++i) {
      const auto& a = existing.segments[i];
      const auto& b = route.segments[i];
      same = a.is_param == b.is_param && (a.is_param || a.text == b.text);
    }
    if (same)
      throw std::logic_error("route registered twice: " + std::string(pattern));
  }
  routes_.push_back(std::move(route));
}

Router::Match Router::find(Request& request) const {
  const auto parts = split_path(request.path);
  Match match;
  const Route* best = nullptr;
  // Starts at -1 so that a route with no literals, such as "/", can still win.
  int best_literals = -1;
  for (const auto& route : routes_) {
    if (route.segments.size() != parts.size())
      continue;
    int literals = 0;
    bool fits = true;
    for (size_t i = 0; i < parts.size() && fits; ++i) {
      // A parameter accepts any segment text.
      if (route.segments[i].is_param)
        continue;
      fits = route.segments[i].text == parts[i];
      ++literals;
    }
    if (!fits)
      continue;
    // HEAD is answered by the GET route; the server leaves the body out.
    const bool method_fits =
        route.method == request.method || (request.method == "HEAD" && route.method == "GET");
    // path_known is set whenever the path fits under another method, even if a later route matches
    // the method.
    if (!method_fits) {
      match.path_known = true;
      continue;
    }
    // Strict comparison, so on a tie the route registered earlier wins. "/api/user/email" has 3
    // literals and beats "/api/user/{id}" with 2.
    if (literals > best_literals) {
      best = &route;
      best_literals = literals;
    }
  }
  if (best == nullptr)
    return match;
  // Cleared only on a match; without a match, earlier parameters stay untouched.
  request.path_params.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (best->segments[i].is_param)
      request.path_params.emplace(best->segments[i].text, std::string(parts[i]));
  }
  // Points into routes_, so it stays valid only while the router lives and no route is added.
  match.handler = &best->handler;
  match.cost = best->cost;
  return match;
}

}  // namespace tovu::http
