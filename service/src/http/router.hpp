#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace tovu::http {

using Handler = std::function<Response(Request&)>;

// Heavy handlers (password hashing) run on the server's worker pool, off the I/O threads.
enum class Cost { light, heavy };

// Maps a method and a path pattern such as "/api/enterprise/{uuid}/uuid" to a handler.
// Literal segments win over parameters, so "/api/user/email" beats "/api/user/{id}". HEAD
// requests find the GET routes.
class Router {
 public:
  void add(std::string_view method, std::string_view pattern, Handler handler,
           Cost cost = Cost::light);
  void get(std::string_view pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
  void post(std::string_view pattern, Handler handler, Cost cost = Cost::light) {
    add("POST", pattern, std::move(handler), cost);
  }
  void put(std::string_view pattern, Handler handler) { add("PUT", pattern, std::move(handler)); }
  void del(std::string_view pattern, Handler handler) {
    add("DELETE", pattern, std::move(handler));
  }

  struct Match {
    const Handler* handler = nullptr;  // null when nothing matched
    Cost cost = Cost::light;
    bool path_known = false;  // some route has this path under another method
  };
  // Fills request.path_params on a match.
  Match find(Request& request) const;

 private:
  struct Segment {
    std::string text;
    bool is_param = false;
  };
  struct Route {
    std::string method;
    std::vector<Segment> segments;
    Handler handler;
    Cost cost;
  };
  std::vector<Route> routes_;
};

std::vector<std::string_view> split_path(std::string_view path);

}  // namespace tovu::http
