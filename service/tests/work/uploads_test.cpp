/*
 * Tests the file flow end to end: a multipart POST stores the bytes and answers a token in "path",
 * a second call spends that token to attach the file to a card's file field, and the file is then
 * read back from a signed, expiring address. Every test chains the helpers in that order (upload
 * or token_of, then attach, then fetch). Some tests also change the data directory directly, with
 * SQL updates and by listing uploads/, to force expiry and to check the purge.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "field_fixture.hpp"
#include "files/signed_urls.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

class UploadsTest : public FieldFixture {
 protected:
  // Each test gets one private environment with one card and one field of type "file"; attach
  // always targets this card and field.
  void SetUp() override {
    FieldFixture::SetUp();
    environment_ = make_environment("private");
    card_ = add_card(environment_, "Contrato");
    field_ = add_field(environment_, {{"type", "file"}, {"name", "Anexos"}});
  }

  HttpResult upload(Person person, const std::string& name, const std::string& bytes) {
    const std::string boundary = "----tovu-boundary-7d1";
    // The form is built by hand with a single part named "file". The bytes go in raw, and the
    // closing delimiter is the boundary followed by "--".
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                             name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes +
                             "\r\n--" + boundary + "--\r\n";
    return http_request("POST", service_.base_url() + "/api/inputs/upload-file", body,
                        {"Content-Type: multipart/form-data; boundary=" + boundary,
                         "Authorization: Bearer " + as(person).token});
  }

  // Answers the "path" of the stored upload, which is the token that attach spends. The checks are
  // EXPECTs, so a failed upload is reported and the test goes on.
  std::string token_of(Person person, const std::string& name, const std::string& bytes) {
    auto stored = upload(person, name, bytes);
    EXPECT_EQ(stored.status, 201) << stored.body;
    EXPECT_EQ(stored.json()["file"]["name"], name);
    return stored.json()["file"]["path"];
  }

  // The extension "png" and file_size_bytes 1 are sent whatever the real file is. The first test
  // checks that the stored size comes from the upload instead.
  HttpResult attach(Person person, const std::string& token, const std::string& name = "a.png") {
    return call(person, "POST", "/input/upload-data-file",
                {{"path", token},
                 {"name", name},
                 {"extension", "png"},
                 {"input_card_id", field_["id"]},
                 {"content_inputs_id", 0},
                 {"uuid_card", card_["uuid"]},
                 {"file_size_bytes", 1}});
  }

  HttpResult fetch(const std::string& url) {
    return http_request("GET", service_.base_url() + url);
  }

  json environment_;
  json card_;
  json field_;
};

TEST_F(UploadsTest, ATokenServesItsUploaderOnceAndTheSizeIsMeasured) {
  const std::string bytes(3000, 'p');
  const std::string token = token_of(Person::edit, "planta.png", bytes);

  struct Case {
    std::string name;
    Person person;
    std::string token;
    long status;
  };
  // The cases run in order. "the uploader" must come before "the same token again" because a
  // successful attach spends the token. The view and outsider cases use their own tokens, so their
  // 403 and 404 come from role and company, not from token ownership.
  const std::vector<Case> cases = {
      {"another user's token", Person::complete_access, token, 422},
      {"a made-up token", Person::edit, "abc", 422},
      {"a person with view only", Person::view, token_of(Person::view, "v.png", "v"), 403},
      {"another company", Person::outsider, token_of(Person::outsider, "o.png", "o"), 404},
      {"the uploader", Person::edit, token, 201},
      {"the same token again", Person::edit, token, 422},
  };
  json attached;
  for (const auto& test : cases) {
    auto answer = attach(test.person, test.token);
    EXPECT_EQ(answer.status, test.status) << test.name << ": " << answer.body;
    if (answer.status == 201)
      attached = answer.json();
  }
  ASSERT_TRUE(attached.contains("id")) << attached.dump();
  // Upload was 3000 bytes while attach claimed 1, so 3000 proves the size was measured.
  EXPECT_EQ(attached["file"]["size_bytes"], 3000) << "measured, not taken from the body";

  const json value = value_of(card_, field_);
  ASSERT_EQ(value["files"].size(), 1u) << value.dump();
  EXPECT_EQ(value["files"][0]["id"], attached["id"]);
  EXPECT_EQ(value["content"], "a.png") << "the value's text is its first file's name";

  // An expired token is refused like a spent one.
  const std::string late = token_of(Person::edit, "tarde.pdf", "x");
  // Every still-unspent upload gets an expiry one minute in the past. That includes `late` and the
  // view and outsider tokens that were refused earlier.
  run_sql(service_.data_dir(),
          "UPDATE uploads SET expires_at = " + sql_time_ago(std::chrono::minutes(1)) +
              " WHERE used_at IS NULL");
  EXPECT_EQ(attach(Person::edit, late).status, 422);
}

TEST_F(UploadsTest, AnUploadOverTheLimitIsRefused) {
  // One byte over 25 MiB, that is 26214401 bytes. It must be refused with 413 and leave no row in
  // uploads.
  auto answer = upload(Person::edit, "grande.bin", std::string(25 * 1024 * 1024 + 1, 'g'));
  EXPECT_EQ(answer.status, 413) << answer.body.substr(0, 200);
  EXPECT_EQ(query_number(service_.data_dir(), "SELECT COUNT(*) FROM uploads"), 0);
  // A JSON body with no file part at all is refused with 422 rather than stored.
  auto empty_form = http_request(
      "POST", service_.base_url() + "/api/inputs/upload-file", "{}",
      {"Content-Type: application/json", "Authorization: Bearer " + as(Person::edit).token});
  EXPECT_EQ(empty_form.status, 422) << empty_form.body;
}

TEST_F(UploadsTest, FilesAreServedBySignedExpiringAddressesWithSafeHeaders) {
  struct Case {
    std::string name;
    std::string content_type;
    std::string disposition_starts;
  };
  // The extension is matched without regard to case (foto.PNG gives image/png). SVG, HTML and
  // names with no extension are served as attachments, and only the image and audio types are
  // served inline.
  const std::vector<Case> cases = {
      {"foto.PNG", "image/png", "inline"},
      {"voz.mp3", "audio/mpeg", "inline"},
      {"desenho.svg", "image/svg+xml", "attachment"},
      {"pagina.html", "text/html", "attachment"},
      {"sem-extensao", "application/octet-stream", "attachment"},
  };
  for (const auto& test : cases) {
    const std::string bytes = "<svg onload=alert(1)>" + test.name;
    auto attached = attach(Person::edit, token_of(Person::edit, test.name, bytes), test.name);
    ASSERT_EQ(attached.status, 201) << attached.body;
    const std::string url = attached.json()["file"]["url"];
    auto served = fetch(url);
    ASSERT_EQ(served.status, 200) << test.name << ": " << served.body;
    EXPECT_EQ(served.body, bytes) << test.name;
    EXPECT_EQ(served.header("content-type"), test.content_type) << test.name;
    EXPECT_EQ(served.header("x-content-type-options"), "nosniff") << test.name;
    EXPECT_TRUE(served.header("content-disposition").starts_with(test.disposition_starts))
        << test.name << ": " << served.header("content-disposition");

    // The signature covers the key and the expiry: neither can be changed.
    const auto expires_at = url.find("expires=") + 8;
    std::string stretched = url;
    stretched.replace(expires_at, 1, url[expires_at] == '9' ? "8" : "9");
    EXPECT_EQ(fetch(stretched).status, 403) << test.name;
    std::string forged = url;
    // Flips the address's last character between '0' and '1'; the service must answer 403 for the
    // altered address.
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_EQ(fetch(forged).status, 403) << test.name;
  }

  // An address signed with the service's own key but past its expiry no longer serves.
  auto attached = attach(Person::edit, token_of(Person::edit, "velho.png", "v"), "velho.png");
  ASSERT_EQ(attached.status, 201);
  const std::string key = attached.json()["file"]["path"];
  // Signs with the key file the service keeps in its data directory. A valid signature then gives
  // 200 with an expiry 5 minutes ahead and 403 with one a second past, so expiry is checked
  // against the clock.
  const auto urls = files::SignedUrls::in_file(service_.data_dir() / "file-url-key");
  EXPECT_EQ(fetch(urls.url(key, std::chrono::system_clock::now() + std::chrono::minutes(5))).status,
            200);
  EXPECT_EQ(fetch(urls.url(key, std::chrono::system_clock::now() - std::chrono::seconds(1))).status,
            403);

  // Removing a file needs "edit"; its address stops serving.
  const std::string file_id = attached.json()["id"].dump();
  EXPECT_EQ(call(Person::comment, "DELETE", "/inputs/delete-data-file/" + file_id).status, 403);
  EXPECT_EQ(call(Person::outsider, "DELETE", "/inputs/delete-data-file/" + file_id).status, 404);
  EXPECT_EQ(call(Person::edit, "DELETE", "/inputs/delete-data-file/" + file_id).status, 200);
  // 404 rather than 403: the address is still validly signed, but its file is gone.
  EXPECT_EQ(fetch(attached.json()["file"]["url"]).status, 404);
}

TEST_F(UploadsTest, UploadsNeverAttachedArePurged) {
  // Two uploads are made and only `kept` is attached. The other is left as an orphan with its
  // token discarded.
  const std::string kept = token_of(Person::edit, "fica.png", "k");
  token_of(Person::edit, "some.png", "s");
  ASSERT_EQ(attach(Person::edit, kept).status, 201);
  run_sql(service_.data_dir(),
          "UPDATE uploads SET expires_at = " + sql_time_ago(std::chrono::minutes(1)));
  // Counts the entries of the uploads directory whose names do not start with a dot.
  const auto stored = [this] {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(service_.data_dir() / "uploads"))
      count += entry.path().filename().string().starts_with(".") ? 0 : 1;
    return count;
  };
  ASSERT_EQ(stored(), 2u);
  // The purge runs as the service starts and hourly after.
  service_.restart();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 50 ms for up to 30 s after the restart, until the uploads table is empty.
  while (query_number(service_.data_dir(), "SELECT COUNT(*) FROM uploads") != 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The spent token's row goes as well as the orphan's. Yet the attached file and its
  // content_input_files row stay, so only the file of the unattached upload is deleted.
  EXPECT_EQ(query_number(service_.data_dir(), "SELECT COUNT(*) FROM uploads"), 0);
  EXPECT_EQ(stored(), 1u) << "the attached file stays, the unattached one goes";
  EXPECT_EQ(query_number(service_.data_dir(), "SELECT COUNT(*) FROM content_input_files"), 1);
}

TEST_F(UploadsTest, HostileAttachBodiesAreRefused) {
  struct Case {
    std::string name;
    json body;
    long status;
  };
  // The four cases are: a token given as an object (422), a relative path instead of a token
  // (422), an unknown card uuid (404), and a field of type "text" (422).
  const std::vector<Case> cases = {
      {"token as an object",
       {{"path", {{"$ne", ""}}}, {"input_card_id", field_["id"]}, {"uuid_card", card_["uuid"]}},
       422},
      {"a path instead of a token",
       {{"path", "../../tovu.sqlite3"},
        {"input_card_id", field_["id"]},
        {"uuid_card", card_["uuid"]}},
       422},
      {"unknown item",
       {{"path", "x"}, {"input_card_id", field_["id"]}, {"uuid_card", "nada"}},
       404},
      {"a text field",
       {{"path", "x"},
        {"input_card_id", add_field(environment_, {{"type", "text"}})["id"]},
        {"uuid_card", card_["uuid"]}},
       422},
  };
  for (const auto& test : cases) {
    auto answer = call(Person::edit, "POST", "/input/upload-data-file", test.body);
    EXPECT_EQ(answer.status, test.status) << test.name << ": " << answer.body;
  }
  // Names from outside are display names only: no path parts, no quotes.
  auto stored = upload(Person::edit, "../../../etc/passwd", "p");
  ASSERT_EQ(stored.status, 201) << stored.body;
  EXPECT_EQ(stored.json()["file"]["name"], "passwd");
  auto attached = attach(Person::edit, stored.json()["file"]["path"], "../../x\"y.png");
  ASSERT_EQ(attached.status, 201) << attached.body;
  EXPECT_EQ(attached.json()["file"]["name"], "xy.png");
  EXPECT_EQ(fetch(attached.json()["file"]["url"]).status, 200);
}

}  // namespace
}  // namespace tovu::testing
