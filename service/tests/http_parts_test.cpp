/*
 * Tests HTTP building blocks in-process, without a running service. It covers multipart parsing
 * that stores uploads in a temporary directory, the method override in the request pipeline, the
 * bounded JSON parser, and the text rules for line and paragraph fields. A live Server on a free
 * port must turn an answer it cannot write into a 500. The multipart tests share a fixture that
 * makes a fresh directory for each test and removes it in TearDown.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

#include <thread>

#include "http/bounded_json.hpp"
#include "http/http_error.hpp"
#include "http/multipart.hpp"
#include "http/pipeline.hpp"
#include "http/server.hpp"
#include "http/text_rules.hpp"
#include "http_client.hpp"
#include "service_process.hpp"

namespace tovu::http {
namespace {

// Reads in binary mode so that CR, LF and high bytes come back unchanged.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MultipartTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_ = tovu::testing::make_temp_dir("tovu-upload-");
};

TEST_F(MultipartTest, ParsesFieldsAndStoresFilesUnderOwnNames) {
  // The file part contains CR LF and a line that starts with --not-the-end. Only CRLF followed by
  // --XyZ ends a part, so those bytes stay in the file. The client's filename points outside the
  // directory and is kept only as text.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nOlá\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"../../etc/passwd\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n--not-the-end\r\n--XyZ--\r\n";
  auto boundary = multipart_boundary("multipart/form-data; boundary=XyZ");
  ASSERT_EQ(boundary, "XyZ");
  std::filesystem::path stored;
  {
    // form lives only in this block. When it is destroyed its stored file is deleted, which the
    // check after the block relies on.
    MultipartForm form = parse_multipart(body, *boundary, dir_);
    EXPECT_EQ(form.fields.at("title"), "Olá");
    ASSERT_EQ(form.files.size(), 1u);
    const auto& file = form.files[0];
    EXPECT_EQ(file.client_name, "../../etc/passwd");
    EXPECT_EQ(file.content_type, "image/png");
    EXPECT_EQ(file.stored_at.parent_path(), dir_);
    EXPECT_EQ(read_file(file.stored_at), "\x89PNG\r\n\x1a\n--not-the-end");
    stored = file.stored_at;
  }
  EXPECT_FALSE(std::filesystem::exists(stored));
}

TEST_F(MultipartTest, RefusesMalformedAndOversizedBodies) {
  struct Case {
    std::string body;
    int status;
  };
  const std::string big(2000, 'a');
  // In order: no delimiter, a part never closed, a part with no Content-Disposition and so no
  // name, and a 2,000-byte file over the 1,000-byte limit set below. The last is the only 413.
  const std::vector<Case> cases = {
      {"no delimiter at all", 400},
      {"--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nnever closed", 400},
      {"--B\r\n\r\n\r\nno name\r\n--B--", 400},
      {"--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x\"\r\n\r\n" + big +
           "\r\n--B--",
       413},
  };
  MultipartLimits limits;
  limits.max_file_bytes = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    try {
      parse_multipart(c.body, "B", dir_, limits);
      ADD_FAILURE() << "accepted";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.status(), c.status);
    }
  }
  // A type that is not multipart yields no boundary rather than throwing.
  EXPECT_EQ(multipart_boundary("application/json"), std::nullopt);
}

TEST(MethodOverride, PostCarriesTheRealMethod) {
  Router router;
  router.put("/api/thing", [](Request& r) {
    Response response;
    response.body = "put " + r.method;
    return response;
  });
  router.del("/api/thing", [](Request& r) {
    Response response;
    response.body = "delete " + r.body;
    return response;
  });
  Pipeline pipeline(std::move(router), Cors({}), std::nullopt);
  struct Case {
    std::string query, body, expected;
    int status;
  };
  // _method is taken from the query string or the JSON body, and lowercase delete still reaches
  // the DELETE route with the body passed unchanged. An override to GET, or a plain POST with no
  // override, gives 405.
  const std::vector<Case> cases = {
      {"_method=PUT", "", "put PUT", 200},
      {"", R"({"_method":"delete","id":3})", R"(delete {"_method":"delete","id":3})", 200},
      {"_method=GET", "", "", 405},
      {"", "", "", 405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query + c.body);
    Request request;
    request.method = "POST";
    request.path = "/api/thing";
    request.query_string = c.query;
    request.body = c.body;
    const Response response = pipeline.answer(request);
    EXPECT_EQ(response.status, c.status);
    if (c.status == 200)
      EXPECT_EQ(response.body, c.expected);
  }
}

TEST(BoundedJson, RefusesDepthPastTheBoundAndNumbersNoDoubleHolds) {
  using Kind = JsonFault::Kind;
  struct Case {
    std::string text;
    std::optional<Kind> fault;
    std::string field;
  };
  const auto arrays = [](size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // kMaxJsonDepth levels of arrays is the deepest accepted, and one more is too_deep. Inside an
  // object the same arrays sit one level lower, so they exceed the bound and the fault names deep.
  // A trailing comma is blamed on the last member seen, a; two documents in one text are a syntax
  // fault with no field.
  const std::vector<Case> cases = {
      {R"({"a":1,"b":[true,null,"x"],"c":{"d":1.5}})", std::nullopt, ""},
      {arrays(kMaxJsonDepth), std::nullopt, ""},
      {arrays(kMaxJsonDepth + 1), Kind::too_deep, ""},
      {R"({"ok":1,"deep":)" + arrays(kMaxJsonDepth) + "}", Kind::too_deep, "deep"},
      {R"({"n":1e400})", Kind::number_out_of_range, "n"},
      {R"({"n":-)" + std::string(400, '9') + "}", Kind::number_out_of_range, "n"},
      {"1e400", Kind::number_out_of_range, ""},
      {R"({"a":1,})", Kind::syntax, "a"},
      {"{} {}", Kind::syntax, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const ParsedJson parsed = parse_bounded_json(c.text);
    ASSERT_EQ(parsed.fault.has_value(), c.fault.has_value());
    if (c.fault) {
      EXPECT_EQ(parsed.fault->kind, *c.fault);
      EXPECT_EQ(parsed.fault->field, c.field);
      EXPECT_TRUE(parsed.value.is_null());
    } else {
      EXPECT_EQ(parsed.value, nlohmann::json::parse(c.text));
    }
  }
}

TEST(TextRules, BoundCharactersAndRefuseControls) {
  struct Case {
    std::string text;
    TextRule rule;
    bool kept;
  };
  std::string accented;
  for (int i = 0; i < 255; ++i)
    accented += "é";  // 510 bytes, 255 characters
  // kLine caps at 255 characters counted as code points, not bytes: 255 two-byte é pass and 256
  // fail. It refuses NUL, DEL, C1 controls and tab; kParagraph allows CR, LF and tab but still
  // refuses NUL.
  const std::vector<Case> cases = {
      {"Ana Souza", text_rule::kLine, true},
      {accented, text_rule::kLine, true},
      {accented + "é", text_rule::kLine, false},
      {std::string("a\0b", 3), text_rule::kLine, false},
      {"a\x7f", text_rule::kLine, false},
      {"a\xc2\x85", text_rule::kLine, false},  // U+0085, a C1 control
      {"a\tb", text_rule::kLine, false},
      {"linha 1\r\nlinha 2\tfim", text_rule::kParagraph, true},
      {std::string("a\0b", 3), text_rule::kParagraph, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    const auto fault = text_rule_fault(c.text, c.rule, "name");
    EXPECT_EQ(!fault.has_value(), c.kept);
    if (fault)
      EXPECT_NE(fault->find("name"), std::string::npos);
  }
}

// An answer that cannot be put on the wire becomes a 500 for that request; the server goes on.
TEST(ServerFailures, AnAnswerThatCannotBeWrittenEndsOnlyItsRequest) {
  Router router;
  router.get("/fine", [](Request&) { return Response::json({{"ok", true}}); });
  router.get("/unwritable", [](Request&) {
    Response response = Response::json({{"ok", true}});
    response.headers.set("X-Long", std::string(70'000, 'a'));  // over HTTP's field size
    return response;
  });
  ServerOptions options;
  // Port 0 lets the server bind any free port, read back through server.port().
  options.port = 0;
  options.threads = 2;
  Server server(options, std::move(router));
  // run blocks, so it runs on its own thread; stop and join end it before server leaves scope.
  std::thread serving([&] { server.run(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(tovu::testing::http_request("GET", base + "/unwritable").status, 500);
  EXPECT_EQ(tovu::testing::http_request("GET", base + "/fine").status, 200);
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace tovu::http
