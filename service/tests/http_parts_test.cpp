#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

#include "http/http_error.hpp"
#include "http/multipart.hpp"
#include "http/pipeline.hpp"
#include "service_process.hpp"

namespace tovu::http {
namespace {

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
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nOlá\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"../../etc/passwd\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n--not-the-end\r\n--XyZ--\r\n";
  auto boundary = multipart_boundary("multipart/form-data; boundary=XyZ");
  ASSERT_EQ(boundary, "XyZ");
  std::filesystem::path stored;
  {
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

}  // namespace
}  // namespace tovu::http
