#include <gtest/gtest.h>

#include "work_fixture.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

class EnvironmentsTest : public WorkFixture {
 protected:
  std::string uuid_path(const json& environment) const {
    return "/environment/" + environment["uuid"].get<std::string>() + "/uuid?_t=1";
  }
  std::string id_path(const json& environment) const {
    return "/environment/" + std::to_string(environment["id"].get<int64_t>());
  }
  int64_t live_environments() const {
    return query_number(service_.data_dir(),
                        "SELECT COUNT(*) FROM environments WHERE deleted_at IS NULL");
  }
};

TEST_F(EnvironmentsTest, RolesDecideWhoReadsSharesAndDeletes) {
  make_environment("public", "Reserva");  // so that no cell deletes the company's last one
  const SignedIn newcomer = add_company_member("novo@example.com", "Novo");
  const std::map<std::string, Operation> operations = {
      {"read",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(
             person, "GET",
             "/environment/" + environment["uuid"].get<std::string>() + "/uuid?_t=1");
       }},
      {"add member",
       [&](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(
             person, "POST", "/permission-environment",
             {{"environment_id", environment["id"]}, {"user_id", newcomer.id}, {"permission", "view"}});
       }},
      {"visibility",
       [](WorkFixture& fixture, Person person, const json& environment) {
         const bool is_public = environment["permission"] == "public";
         return fixture.call(
             person, "POST", "/environment/update-permission",
             {{"environment_id", environment["id"]},
              {"permission", is_public ? "private" : "public"},
              {"only_member", 0}});
       }},
      {"delete",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(
             person, "DELETE", "/environment/" + std::to_string(environment["id"].get<int64_t>()));
       }},
  };
  // owner, complete_access, edit, comment, view, company member, other company
  expect_access(
      {
          {"read", "public", {200, 200, 200, 200, 200, 200, 404}},
          {"read", "private", {200, 200, 200, 200, 200, 403, 404}},
          {"add member", "public", {200, 403, 403, 403, 403, 403, 404}},
          {"add member", "private", {200, 403, 403, 403, 403, 403, 404}},
          {"visibility", "public", {200, 403, 403, 403, 403, 403, 404}},
          {"visibility", "private", {200, 403, 403, 403, 403, 403, 404}},
          {"delete", "public", {200, 403, 403, 403, 403, 403, 404}},
          {"delete", "private", {200, 403, 403, 403, 403, 403, 404}},
      },
      operations);
}

TEST_F(EnvironmentsTest, CreatingMakesTheCallerOwnerWithTheKanban) {
  auto created = call(Person::edit, "POST", "/environment",
                      {{"name", "  Vendas  "},
                       {"user_id", as(Person::owner).id},  // never chooses who acts
                       {"enterprise_id", company_id()},
                       {"permission", "private"},
                       {"photo", "🚀"},
                       {"color", ""},
                       {"folder_id", nullptr},
                       {"lead", true}});
  ASSERT_EQ(created.status, 201) << created.body;
  const json environment = created.json()["environment"];
  EXPECT_EQ(environment["name"], "Vendas");
  EXPECT_EQ(environment["photo"], "🚀");
  EXPECT_EQ(environment["permission"], "private");
  EXPECT_EQ(environment["user_permission"]["role_environment"], "owner");
  EXPECT_EQ(environment["can_manage"], true);
  EXPECT_EQ(environment["breadcrumb"], json::array());
  EXPECT_EQ(environment["enterprise_id"], company_id());
  EXPECT_EQ(environment["fields"]["native_fields"].size(), 11u);
  EXPECT_EQ(environment["fields"]["native_fields"][0]["view_option"], "BOTH");

  const std::string id = std::to_string(environment["id"].get<int64_t>());
  auto members = call(Person::edit, "GET", "/permission-environment/see-permissions/" + id);
  ASSERT_EQ(members.status, 200) << members.body;
  ASSERT_EQ(members.json()["permissions"].size(), 1u);
  EXPECT_EQ(members.json()["permissions"][0]["user"]["id"], as(Person::edit).id);
  EXPECT_EQ(members.json()["permissions"][0]["role_environment"], "owner");
  auto views = call(Person::edit, "GET", "/view-pipeline-user/" + id + "/environment");
  ASSERT_EQ(views.status, 200) << views.body;
  ASSERT_EQ(views.json()["viewPipelines"].size(), 1u);
  EXPECT_EQ(views.json()["viewPipelines"][0]["all_view_id"], 1);

  auto read = call(Person::edit, "GET", uuid_path(environment));
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.json()["environment"]["id"], environment["id"]);
  EXPECT_EQ(read.json()["breadcrumb"], json::array());
  // The company's owner holds no role in someone else's private environment.
  EXPECT_EQ(call(Person::owner, "GET", uuid_path(environment)).status, 403);
}

TEST_F(EnvironmentsTest, ABadVisibilityOrCompanyCreatesNothing) {
  struct Case {
    std::string what;
    json body;
    long status;
  };
  const json base = {{"name", "Novo"}, {"enterprise_id", company_id()}, {"permission", "public"}};
  const auto with = [&](const char* key, json value) {
    json body = base;
    body[key] = std::move(value);
    return body;
  };
  const std::vector<Case> cases = {
      {"unknown visibility", with("permission", "secret"), 422},
      {"visibility as a number", with("permission", 1), 422},
      {"empty visibility", with("permission", ""), 422},
      {"no name", with("name", "  "), 422},
      {"bad colour", with("color", "red; background: url(x)"), 422},
      {"image address of another scheme", with("photo", "javascript:alert(1)//x"), 422},
      {"folder that does not exist", with("folder_id", 999999), 422},
      {"a company the caller is not in", with("enterprise_id", other_company_id()), 403},
  };
  const int64_t before = live_environments();
  for (const auto& c : cases) {
    const auto answer = call(Person::owner, "POST", "/environment", c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
  }
  EXPECT_EQ(live_environments(), before);
  // The visibility is compared trimmed and lower-cased, as roles are.
  EXPECT_EQ(call(Person::owner, "POST", "/environment", with("permission", " Private ")).status,
            201);
}

TEST_F(EnvironmentsTest, TheLastEnvironmentIsReplacedNotDeleted) {
  const json only = make_environment("public", "Único");
  const auto refused = call(Person::owner, "DELETE", id_path(only));
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_EQ(call(Person::owner, "GET", uuid_path(only)).status, 200);

  const json replacement_body = {{"name", "Substituto"},
                                 {"enterprise_id", company_id()},
                                 {"permission", "public"},
                                 {"old_environment_id", only["id"]}};
  // Only the old one's owner may retire it; a refused replacement creates nothing.
  EXPECT_EQ(call(Person::complete_access, "POST", "/environment", replacement_body).status, 403);
  EXPECT_EQ(call(Person::outsider, "POST", "/environment",
                 {{"name", "Intruso"},
                  {"enterprise_id", other_company_id()},
                  {"old_environment_id", only["id"]}})
                .status,
            404);
  EXPECT_EQ(live_environments(), 1);

  const auto replaced = call(Person::owner, "POST", "/environment", replacement_body);
  ASSERT_EQ(replaced.status, 201) << replaced.body;
  EXPECT_EQ(live_environments(), 1);
  EXPECT_EQ(call(Person::owner, "GET", uuid_path(only)).status, 404);
  EXPECT_EQ(call(Person::owner, "GET", uuid_path(replaced.json()["environment"])).status, 200);
}

}  // namespace
}  // namespace tovu::testing
