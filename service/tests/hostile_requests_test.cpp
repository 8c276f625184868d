/*
 * Sends hand-built requests over raw connections to one service process. Each malformed,
 * oversized, over-nested or out-of-range request must get a specific status, and a 422 must name
 * the offending field. No request hidden in a body may be answered, and health must still answer
 * 200 afterwards. Helpers build the wire text and deep JSON. The suite's setup puts real files
 * under dot directories so the hidden-file rules meet files that exist. Further tests cover the
 * password routes, HEAD, and reading back a document at the nesting limit.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <optional>

#include "api.hpp"
#include "raw_connection.hpp"

namespace tovu::testing {
namespace {

// One request as it goes on the wire; the service closes after answering it.
std::string http_text(const std::string& method, const std::string& path,
                      const std::string& body = "", const std::vector<std::string>& headers = {},
                      const std::string& token = "") {
  // Every request asks for Connection: close, so the service ends the connection after one answer
  // and the reader can count answers and see the close.
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& header : headers)
    text += header + "\r\n";
  if (!token.empty())
    text += "Authorization: Bearer " + token + "\r\n";
  // Content-Type and Content-Length are added only when there is a body; a request without a body
  // carries no length field at all.
  if (!body.empty())
    text +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

// `depth` levels of nested objects, innermost empty: {"a":{"a":{}}} is 3.
std::string nested_objects(size_t depth) {
  // Opens depth - 1 wrappers, adds the empty innermost object, then closes the wrappers. Depth 3
  // gives two {"a": openings, then {}, then }}. Callers pass at least 1, since depth - 1 is
  // unsigned.
  std::string text;
  for (size_t i = 1; i < depth; ++i)
    text += "{\"a\":";
  text += "{}";
  text.append(depth - 1, '}');
  return text;
}

std::string nested_arrays(size_t depth) {
  // Each bracket pair is one level, so depth 2 gives [[]].
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string sign_up_body(const std::string& name, const std::string& email) {
  return nlohmann::json{
      {"name", name}, {"email", email}, {"phone", "+5511999990000"}, {"password", kPassword}}
      .dump();
}

class HostileRequestsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    web_root_ = new std::filesystem::path(make_temp_dir("tovu-web-root-"));
    // Real files under both dot directories let the later rows tell a hidden-file refusal (404)
    // from a missing file, and show that the well-known folder is still served.
    std::filesystem::create_directories(*web_root_ / ".vite");
    std::filesystem::create_directories(*web_root_ / ".well-known");
    std::ofstream(*web_root_ / "index.html") << "<!doctype html><div id=\"root\"></div>";
    std::ofstream(*web_root_ / ".vite" / "manifest.json") << R"({"index.html":{}})";
    std::ofstream(*web_root_ / ".well-known" / "assetlinks.json") << "[]";
    service_ = new ServiceProcess({"--web-root", web_root_->string()});
  }
  static void TearDownTestSuite() {
    delete service_;
    std::filesystem::remove_all(*web_root_);
    delete web_root_;
  }

  static inline ServiceProcess* service_ = nullptr;
  static inline std::filesystem::path* web_root_ = nullptr;
};

TEST_F(HostileRequestsTest, EachIsAnsweredAndTheServiceGoesOn) {
  Api api(*service_);
  // Creates a signed-in user, a company, a public environment named Alvo and a section. Their ids
  // are spliced into the work-area rows, and company routes carry the company's uuid in
  // X-Enterprise-Id.
  const std::string token = sign_up(api, "dona@example.com").token;
  const auto company = api.post("/enterprise", {{"name", "Dona"}}, token).json();
  const std::string company_header = "X-Enterprise-Id: " + company["uuid"].get<std::string>();
  // One two-byte chunk holding {}, then the zero-size last chunk; whatever follows is read as
  // trailer fields ending in an empty line. {} has no email, so when the framing is accepted the
  // sign-in route answers 422 naming email.
  const std::string chunked_head =
      "POST /api/auth HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n";
  // A complete second request. Rows append it after a body that must be refused, and the answer
  // count below checks that it never gets its own answer.
  const std::string smuggled = "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // The request head stops right after the Transfer-Encoding name so that each row supplies its
  // own coding list.
  const std::string with_coding =
      "POST /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: ";
  const std::string long_address = std::string(300, 'a') + "@example.com";
  const std::string huge_address = std::string(10 * 1024 * 1024, 'a') + "@example.com";
  // 242 letters plus the 12-character domain part make 254 characters, which the reset row expects
  // to be accepted; the 300-letter address is refused.
  const std::string address_254 = std::string(242, 'a') + "@example.com";
  const std::string company_id = std::to_string(company["id"].get<int64_t>());
  const auto environment =
      api.post("/environment",
               {{"name", "Alvo"}, {"enterprise_id", company["id"]}, {"permission", "public"}},
               token, {company_header})
          .json()["environment"];
  const std::string environment_id = std::to_string(environment["id"].get<int64_t>());
  const std::string section_id = std::to_string(
      api.post("/pipeline",
               {{"name", "Fila"}, {"environment_id", environment["id"]}, {"color", "#22c55e"}},
               token, {company_header})
          .json()["pipeline"]["id"]
          .get<int64_t>());
  // Builds an environment body in the same company, so only the name or the permission differs
  // between rows.
  const auto environment_body = [&](const std::string& name, const std::string& permission) {
    return nlohmann::json{
        {"name", name}, {"enterprise_id", company["id"]}, {"permission", permission}}
        .dump();
  };

  struct Row {
    std::string name;
    std::string request;
    long status;
    std::optional<std::string> field = std::nullopt;  // a 422 names this field
    // When non-empty, the answer body must contain this text.
    std::string body_has = "";
  };
  // 431 covers oversized header or trailer fields. 400 covers framing the service will not
  // interpret: gzip alone, chunked not last, chunked twice, chunked with a length or in HTTP/1.0,
  // and a missing, repeated or path-bearing Host in HTTP/1.1. Chunked last with another coding
  // before it gives 501. Nesting rows wrap the value in two outer objects, so nested_objects(62)
  // makes 64 levels, which is accepted, and 63 makes 65, which is refused.
  const std::vector<Row> rows = {
      // Framing: trailers, transfer codings, Host.
      {"a small trailer", chunked_head + "X-Note: ok\r\n\r\n", 422, "email"},
      {"a 65,535-byte trailer field",
       chunked_head + "X-Big: " + std::string(65535, 'a') + "\r\n\r\n", 431},
      {"a 20 KB header", http_text("GET", "/api/health", "", {"X-Big: " + std::string(20000, 'a')}),
       431},
      {"gzip as the only coding, a request hidden in the body",
       with_coding + "gzip\r\n\r\n" + smuggled, 400},
      {"chunked not last", with_coding + "chunked, gzip\r\n\r\n0\r\n\r\n" + smuggled, 400},
      {"chunked twice", with_coding + "chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       400},
      {"a coding before chunked", with_coding + "gzip, chunked\r\n\r\n0\r\n\r\n", 501},
      {"chunked with a length",
       with_coding + "chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" + smuggled, 400},
      {"chunked in HTTP/1.0",
       "POST /api/health HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"HTTP/1.1 without Host", "GET /api/health HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
      {"two Host fields",
       "GET /api/health HTTP/1.1\r\nHost: a\r\nHost: b\r\nConnection: close\r\n\r\n", 400},
      {"a Host with a path", "GET /api/health HTTP/1.1\r\nHost: a/b\r\nConnection: close\r\n\r\n",
       400},
      {"HTTP/1.0 without Host", "GET /api/health HTTP/1.0\r\n\r\n", 200},
      {"waiting for 100-continue", http_text("POST", "/api/auth", "{}", {"Expect: 100-continue"}),
       422, "email"},
      // JSON nesting, at the bound and far beyond it, where handlers copy, merge or store it.
      {"preferences nested 64 deep",
       http_text("POST", "/api/user-preferences",
                 R"({"notifications":{"dnd":)" + nested_objects(62) + "}}", {}, token),
       200},
      {"preferences nested 65 deep",
       http_text("POST", "/api/user-preferences",
                 R"({"notifications":{"dnd":)" + nested_objects(63) + "}}", {}, token),
       422, "notifications"},
      {"preferences nested 100,000 deep",
       http_text("POST", "/api/user-preferences",
                 R"({"notifications":{"dnd":)" + nested_objects(100'000) + "}}", {}, token),
       422, "notifications"},
      {"company layout nested 100,000 deep",
       http_text("PUT", "/api/enterprise/preferences",
                 R"({"data":{"chats_style":)" + nested_arrays(100'000) + "}}", {company_header},
                 token),
       422, "data"},
      {"company links nested 100,000 deep",
       http_text("POST", "/api/enterprise",
                 R"({"name":"Fundo","links":)" + nested_arrays(100'000) + "}", {}, token),
       422, "links"},
      // Numbers no field can hold.
      {"1e400",
       http_text("POST", "/api/users/switch-enterprise", R"({"enterprise_id":1e400})", {}, token),
       422, "enterprise_id"},
      {"5,000 digits",
       http_text("POST", "/api/users/switch-enterprise",
                 R"({"enterprise_id":)" + std::string(5000, '9') + "}", {}, token),
       422, "enterprise_id"},
      {"past the largest integer",
       http_text("POST", "/api/users/switch-enterprise",
                 R"({"enterprise_id":18446744073709551615})", {}, token),
       422, "enterprise_id"},
      // Text fields: control characters and lengths.
      {"a NUL in a name",
       http_text("POST", "/api/user", sign_up_body(std::string("Ana\0Bia", 7), "nul@example.com")),
       422, "name"},
      {"a line break in a name",
       http_text("POST", "/api/user", sign_up_body("Ana\nBia", "line@example.com")), 422, "name"},
      {"a 1 MB name",
       http_text("POST", "/api/user", sign_up_body(std::string(1 << 20, 'a'), "big@example.com")),
       422, "name"},
      {"a 300-character address at sign-up",
       http_text("POST", "/api/user", sign_up_body("Ana", long_address)), 422, "email"},
      {"a 10 MB address at password reset",
       http_text("POST", "/api/auth/reset-password",
                 nlohmann::json{{"email", huge_address}}.dump()),
       422, "email"},
      {"a 10 MB address at account recovery",
       http_text("POST", "/api/account/request-recovery",
                 nlohmann::json{{"email", huge_address}}.dump()),
       422, "email"},
      {"a 300-character address at sign-in",
       http_text("POST", "/api/auth",
                 nlohmann::json{{"email", long_address}, {"password", kPassword}}.dump()),
       422, "email"},
      {"a 254-character address at password reset",
       http_text("POST", "/api/auth/reset-password", nlohmann::json{{"email", address_254}}.dump()),
       200},
      // The work area: names, ids, visibility, layout maps and search terms.
      {"an environment named with 1 MB",
       http_text("POST", "/api/environment", environment_body(std::string(1 << 20, 'a'), "public"),
                 {company_header}, token),
       422, "name"},
      {"a visibility that reads as SQL",
       http_text("POST", "/api/environment", environment_body("Fora", "public' OR '1'='1"),
                 {company_header}, token),
       422, "permission"},
      {"an environment id of 5,000 digits",
       http_text("GET", "/api/pipeline/" + std::string(5000, '9'), "", {company_header}, token),
       404},
      {"a section moved to 1e400",
       http_text("POST", "/api/pipeline/order/" + section_id,
                 R"({"sort":1e400,"environment_id":)" + environment_id + "}", {company_header},
                 token),
       422, "sort"},
      {"a layout map nested 100,000 deep",
       http_text("PUT", "/api/folder/sidebar-style",
                 R"({"sidebar_style":{"folder_1":)" + nested_objects(100'000) + "}}",
                 {company_header}, token),
       422, "sidebar_style"},
      {"a search made of wildcards",
       http_text("GET", "/api/environment/user?enterprise_id=" + company_id + "&search=%25_%25", "",
                 {company_header}, token),
       200,
       {},
       R"("environments":[])"},
      {"an item dragged to position 1e400",
       http_text("PUT", "/api/card/order",
                 R"({"card_pivots_id":1,"pipeline_id":)" + section_id + R"(,"to_position":1e400})",
                 {company_header}, token),
       422, "to_position"},
      {"a bulk selection of 1e400",
       http_text("PUT", "/api/card/bulk-priority", R"({"card_ids":[1e400],"priority":"alta"})",
                 {company_header}, token),
       422, "card_ids"},
      // HEAD and hidden files.
      {"HEAD on a GET route", http_text("HEAD", "/api/auth/me", "", {}, token), 200},
      {"HEAD on a POST-only route", http_text("HEAD", "/api/auth"), 405},
      {"a build record", http_text("GET", "/.vite/manifest.json"), 404},
      {"a build record, encoded", http_text("GET", "/%2Evite/manifest.json"), 404},
      {"a dot file as a page", http_text("GET", "/.env", "", {"Accept: text/html"}), 404},
      {"the well-known folder", http_text("GET", "/.well-known/assetlinks.json"), 200, {}, "[]"},
  };
  // An id of 5,000 digits in the path gets 404 like any unknown id, while numbers out of range in
  // bodies get 422. The search term %_% arrives URL-encoded. The environment Alvo would match it
  // as a pattern, so the expected empty list shows the term is matched as plain text.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RawAnswer answer = raw_exchange(service_->base_url(), row.request);
    EXPECT_EQ(answer.status(), row.status) << answer.text.substr(0, 600);
    // A request carrying Expect gets an interim 100 Continue before its final answer, so two
    // answers are counted for it and one for every other row.
    EXPECT_TRUE(answer.closed);
    // Nothing hidden after the request ran as a second one.
    EXPECT_EQ(answer.answer_count(), row.request.find("Expect:") == std::string::npos ? 1u : 2u);
    if (row.field) {
      const auto errors = nlohmann::json::parse(answer.body(), nullptr, false)["errors"];
      EXPECT_TRUE(errors.contains(*row.field)) << answer.body();
    }
    if (!row.body_has.empty())
      EXPECT_NE(answer.body().find(row.body_has), std::string::npos) << answer.body();
    // Health is checked after every row, so a row that stalled or ended the service is the one
    // named in the trace.
    EXPECT_EQ(http_request("GET", service_->base_url() + "/api/health").status, 200);
  }
}

// The routes whose work waits for the hashing workers refuse hostile bodies like every other
// route, and a refusal leaves the workers free for the next request.
TEST_F(HostileRequestsTest, RoutesThatHashPasswordsRefuseHostileBodies) {
  const std::string base = service_->base_url() + "/api";
  const std::vector<std::string> json = {"Content-Type: application/json"};
  struct Body {
    std::string what;
    std::string text;
    long status;
  };
  // The 33 MB body is not JSON and is expected to get 413. Only the 422 rows check that errors
  // contains password.
  const std::vector<Body> bodies = {
      {"a password nested 100,000 deep",
       R"({"email":"ana@example.com","password":)" + nested_arrays(100'000) + "}", 422},
      {"a password that is an object", R"({"email":"ana@example.com","password":{"a":"b"}})", 422},
      {"a 2,000-character password",
       nlohmann::json{{"email", "ana@example.com"}, {"password", std::string(2000, 'a')}}.dump(),
       422},
      {"a body that is a list", R"(["ana@example.com","segredo123"])", 422},
      {"a 33 MB body", std::string(33 * 1024 * 1024, 'x'), 413},
  };
  // No token is sent, so even change-password is expected to judge the body and answer 422 naming
  // password, not an authorization error.
  for (const std::string route : {"/user", "/auth", "/auth/change-password", "/admin/auth/login"}) {
    for (const auto& body : bodies) {
      SCOPED_TRACE(route + ": " + body.what);
      const auto answer = http_request("POST", base + route, body.text, json);
      EXPECT_EQ(answer.status, body.status) << answer.body.substr(0, 600);
      if (body.status == 422)
        EXPECT_TRUE(answer.json()["errors"].contains("password")) << answer.body;
      EXPECT_EQ(http_request("GET", base + "/health").status, 200);
    }
  }
}

TEST_F(HostileRequestsTest, HeadAnswersLikeGetWithoutABody) {
  const std::string url = service_->base_url() + "/api/health";
  const HttpResult get = http_request("GET", url);
  const HttpResult head = http_request("HEAD", url);
  EXPECT_EQ(head.status, 200);
  // Compares against a real GET rather than a fixed number, so the check still holds if the health
  // JSON changes.
  EXPECT_EQ(head.header("content-length"), std::to_string(get.body.size()));
  EXPECT_EQ(head.header("content-type"), get.header("content-type"));
  EXPECT_TRUE(head.body.empty());
}

TEST_F(HostileRequestsTest, DocumentsAtTheNestingBoundAreStoredAndReadBack) {
  Api api(*service_);
  const std::string token = sign_up(api, "nina@example.com").token;
  // Inside the notifications and dnd objects, nested_objects(62) gives 64 levels, the deepest
  // accepted. The read-back compares the inner a member, which carries all of that nesting.
  const auto deepest = nlohmann::json::parse(nested_objects(62));
  ASSERT_EQ(api.post("/user-preferences", {{"notifications", {{"dnd", deepest}}}}, token).status,
            200);
  const auto stored = api.get("/user-preferences", token);
  ASSERT_EQ(stored.status, 200);
  EXPECT_EQ(stored.json()["data"]["notifications"]["dnd"]["a"], deepest["a"]);
}

}  // namespace
}  // namespace tovu::testing
