/*
 * Starts one service process per suite, serving a temporary web root that holds an index page and
 * one asset. The tests check over HTTP the health and counter JSON, static serving with fallback
 * to the index page, CORS preflight for the host origin, and that the service keeps serving after
 * malformed requests. A separate test starts its own process and checks that stop reports exit
 * status zero.
 */
#include <gtest/gtest.h>
#include <fstream>

#include "http_client.hpp"
#include "service_process.hpp"

namespace tovu::testing {
namespace {

class ServiceTest : public ::testing::Test {
 protected:
  // Runs once before the suite. The service and the path are heap pointers so they outlive each
  // test and are freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    web_root_ = new std::filesystem::path(make_temp_dir("tovu-web-root-"));
    std::filesystem::create_directories(*web_root_ / "assets");
    std::ofstream(*web_root_ / "index.html") << "<!doctype html><div id=\"root\"></div>";
    std::ofstream(*web_root_ / "assets" / "main-abc.js") << "console.log(1)";
    service_ = new ServiceProcess({"--web-root", web_root_->string()});
  }
  // Stops the service first, then removes the directory it served, and frees the path last because
  // remove_all still reads *web_root_.
  static void TearDownTestSuite() {
    delete service_;
    std::filesystem::remove_all(*web_root_);
    delete web_root_;
  }
  static std::string url(const std::string& path) { return service_->base_url() + path; }

  static inline ServiceProcess* service_ = nullptr;
  static inline std::filesystem::path* web_root_ = nullptr;
};

TEST_F(ServiceTest, HealthAnswersJson) {
  const HttpResult result = http_request("GET", url("/api/health"));
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.header("content-type"), "application/json");
  const auto body = result.json();
  EXPECT_EQ(body["status"], "ok");
  EXPECT_EQ(body["name"], "tovu-service");
  EXPECT_EQ(body["version"], "1.0.34");
}

TEST_F(ServiceTest, LiveCounterCountsWorkItems) {
  const HttpResult result = http_request("GET", url("/api/metrics/system-card-count"));
  ASSERT_EQ(result.status, 200);
  // A fresh service has no work items, so the live count starts at zero.
  EXPECT_EQ(result.json()["system_card_count"], 0);
  EXPECT_EQ(result.json()["success"], true);
}

TEST_F(ServiceTest, ServesTheWebClientWithSinglePageFallback) {
  struct Case {
    std::string path;
    std::vector<std::string> headers;
    long status;
    std::string content_type;
    std::string body_contains;
  };
  // A path outside /api with no matching file, such as the nested client route, gets the index
  // page. A missing file under /assets, an unknown /api path and an encoded parent-directory path
  // get a JSON 404 instead.
  const std::vector<Case> cases = {
      {"/", {}, 200, "text/html; charset=utf-8", "id=\"root\""},
      {"/c/5b1f/e/9a2c/k", {}, 200, "text/html; charset=utf-8", "id=\"root\""},
      {"/assets/main-abc.js", {}, 200, "text/javascript; charset=utf-8", "console.log"},
      {"/assets/missing.js", {}, 404, "application/json", "message"},
      {"/login/some.person", {"Accept: text/html"}, 200, "text/html; charset=utf-8", "root"},
      {"/%2e%2e/%2e%2e/etc/passwd", {}, 404, "application/json", "message"},
      {"/api/does-not-exist", {}, 404, "application/json", "message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpResult result = http_request("GET", url(c.path), {}, c.headers);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.header("content-type"), c.content_type);
    EXPECT_NE(result.body.find(c.body_contains), std::string::npos) << result.body;
  }
}

TEST_F(ServiceTest, AllowsTheHostOriginOnly) {
  const std::vector<std::string> preflight = {"Access-Control-Request-Method: GET",
                                              "Access-Control-Request-Headers: authorization"};
  auto with_origin = [&](const std::string& origin) {
    auto headers = preflight;
    headers.push_back("Origin: " + origin);
    return http_request("OPTIONS", url("/api/health"), {}, headers);
  };
  const HttpResult host = with_origin("tovu-app://localhost");
  EXPECT_EQ(host.status, 204);
  EXPECT_EQ(host.header("access-control-allow-origin"), "tovu-app://localhost");
  EXPECT_EQ(host.header("access-control-allow-credentials"), "true");
  EXPECT_EQ(host.header("access-control-allow-headers"), "authorization");

  // A foreign origin gets no allow-origin header at all; only the header is checked, not the
  // status.
  const HttpResult stranger = with_origin("https://evil.example");
  EXPECT_EQ(stranger.header("access-control-allow-origin"), "");
}

TEST_F(ServiceTest, MalformedRequestIsRefusedAndServiceKeepsServing) {
  // A normal request follows the bad ones to show they did not stop the service. An unparsable
  // length gives 400, and POST on a GET route gives 405.
  EXPECT_EQ(http_request("GET", url("/api/health"), {}, {"Content-Length: nonsense"}).status, 400);
  EXPECT_EQ(http_request("POST", url("/api/health")).status, 405);
  EXPECT_EQ(http_request("GET", url("/api/health")).status, 200);
}

TEST(ServiceLifecycle, StopsCleanlyOnSigterm) {
  ServiceProcess service;
  EXPECT_EQ(http_request("GET", service.base_url() + "/api/health").status, 200);
  // stop returns the child's exit status; zero means it ended cleanly after the signal.
  EXPECT_EQ(service.stop(), 0);
}

}  // namespace
}  // namespace tovu::testing
