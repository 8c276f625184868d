/*
 * Tests http::Router route matching and Request query parsing without running a server, calling
 * the matched handler directly.
 */
#include <gtest/gtest.h>

#include "http/router.hpp"

namespace tovu::http {
namespace {

// The body names the route, so each case can tell which handler was matched.
Response named(std::string name) {
  Response response;
  response.body = std::move(name);
  return response;
}

TEST(Router, PicksTheMostLiteralRouteAndFillsParameters) {
  Router router;
  router.get("/api/user/{id}", [](Request& r) { return named("user " + r.param("id")); });
  router.put("/api/user/email", [](Request&) { return named("email"); });
  router.get("/api/user/email", [](Request&) { return named("get email"); });
  router.get("/api/enterprise/{uuid}/uuid", [](Request& r) { return named(r.param("uuid")); });

  struct Case {
    std::string method, path;
    std::string body;  // empty: no handler
    bool path_known;
  };
  // Literal segments win over {parameters}, so /api/user/email reaches the email routes and not
  // /api/user/{id}, and a trailing slash still matches. path_known is true when a route has the
  // path but not the method, as for DELETE on /api/user/42.
  const std::vector<Case> cases = {
      {"GET", "/api/user/42", "user 42", false},
      {"GET", "/api/user/email", "get email", false},
      {"PUT", "/api/user/email", "email", false},
      {"GET", "/api/enterprise/ab-12/uuid", "ab-12", false},
      {"GET", "/api/enterprise/ab-12/uuid/", "ab-12", false},
      {"DELETE", "/api/user/42", "", true},
      {"GET", "/api/enterprise/ab-12", "", false},
      {"GET", "/api/users/42", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    Request request;
    request.method = c.method;
    request.path = c.path;
    const auto match = router.find(request);
    if (c.body.empty()) {
      EXPECT_EQ(match.handler, nullptr);
      EXPECT_EQ(match.path_known, c.path_known);
    } else {
      ASSERT_NE(match.handler, nullptr);
      EXPECT_EQ((*match.handler)(request).body, c.body);
    }
  }
}

// Routes that differ only in the parameter's name count as the same route, and registering the
// second one throws logic_error.
TEST(Router, RefusesTheSameRouteTwice) {
  Router router;
  router.get("/api/user/{id}", [](Request&) { return Response(); });
  EXPECT_THROW(router.get("/api/user/{other}", [](Request&) { return Response(); }),
               std::logic_error);
}

TEST(Request, ReadsQueryParameters) {
  Request request;
  // A repeated name returns its first value, so a gives 1. %C3%A3 decodes to ã and + to a space. A
  // name with no = gives an empty string, while an absent name gives nullopt.
  request.query_string = "a=1&name=Jo%C3%A3o+Silva&empty&a=2";
  EXPECT_EQ(request.query("a"), "1");
  EXPECT_EQ(request.query("name"), "João Silva");
  EXPECT_EQ(request.query("empty"), "");
  EXPECT_EQ(request.query("missing"), std::nullopt);
}

}  // namespace
}  // namespace tovu::http
