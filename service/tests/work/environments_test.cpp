/*
 * Tests the environment endpoints over HTTP. Each case calls as one of the fixture's people and
 * checks the status code and JSON it gets back. Access is checked as a table of operations against
 * seven people and two visibilities. Creation, replacing the last environment, partial edits,
 * listings and the company member list are each checked by one scenario. Several tests also count
 * live rows in the database before and after a batch of calls, to prove that refused requests
 * leave no environment behind.
 */
#include <gtest/gtest.h>

#include "work_fixture.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

// Adds two path builders and a count of undeleted environment rows to the shared fixture, so the
// tests can address an environment by uuid or by numeric id.
class EnvironmentsTest : public WorkFixture {
 protected:
  // Builds the read-by-uuid path with a fixed _t query value, so one environment always yields the
  // same path.
  std::string uuid_path(const json& environment) const {
    return "/environment/" + environment["uuid"].get<std::string>() + "/uuid?_t=1";
  }
  std::string id_path(const json& environment) const {
    return "/environment/" + std::to_string(environment["id"].get<int64_t>());
  }
  // Rows with a deleted_at value are excluded, so a soft-deleted environment no longer counts and
  // a retired one shows up as a drop in this number.
  int64_t live_environments() const {
    return query_number(service_.data_dir(),
                        "SELECT COUNT(*) FROM environments WHERE deleted_at IS NULL");
  }
};

// The expected statuses in the table below follow the person order given in the comment just above
// it.
TEST_F(EnvironmentsTest, RolesDecideWhoReadsSharesAndDeletes) {
  make_environment("public", "Reserva");  // so that no cell deletes the company's last one
  // The newcomer belongs to the company but to no environment, so "add member" always has a valid
  // person to add and only the caller's role decides the outcome.
  const SignedIn newcomer = add_company_member("novo@example.com", "Novo");
  const std::map<std::string, Operation> operations = {
      {"read",
       [](WorkFixture& fixture, Person person, const json& environment) {
         // The path is built inline because the lambda receives a WorkFixture, which lacks this
         // class's uuid_path helper.
         return fixture.call(
             person, "GET",
             "/environment/" + environment["uuid"].get<std::string>() + "/uuid?_t=1");
       }},
      {"add member",
       [&](WorkFixture& fixture, Person person, const json& environment) {
         // Captures newcomer by reference, so this map must not outlive the test body.
         return fixture.call(person, "POST", "/permission-environment",
                             {{"environment_id", environment["id"]},
                              {"user_id", newcomer.id},
                              {"permission", "view"}});
       }},
      {"visibility",
       [](WorkFixture& fixture, Person person, const json& environment) {
         // Asks for the opposite visibility, so the call is a real change in both variants: public
         // becomes private and private becomes public.
         const bool is_public = environment["permission"] == "public";
         return fixture.call(person, "POST", "/environment/update-permission",
                             {{"environment_id", environment["id"]},
                              {"permission", is_public ? "private" : "public"},
                              {"only_member", 0}});
       }},
      {"delete",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "DELETE",
                             "/environment/" + std::to_string(environment["id"].get<int64_t>()));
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
  // The edit person creates the environment while the body names the owner as user_id; the checks
  // below show that the caller, not the body, becomes owner.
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
  // The spaces sent on both sides of the name are trimmed away.
  EXPECT_EQ(environment["name"], "Vendas");
  EXPECT_EQ(environment["photo"], "🚀");
  EXPECT_EQ(environment["permission"], "private");
  EXPECT_EQ(environment["user_permission"]["role_environment"], "owner");
  EXPECT_EQ(environment["can_manage"], true);
  // With folder_id null the environment sits outside any folder, so its breadcrumb is empty.
  EXPECT_EQ(environment["breadcrumb"], json::array());
  EXPECT_EQ(environment["enterprise_id"], company_id());
  // A new environment comes with eleven native fields, and the first one is marked BOTH.
  EXPECT_EQ(environment["fields"]["native_fields"].size(), 11u);
  EXPECT_EQ(environment["fields"]["native_fields"][0]["view_option"], "BOTH");

  const std::string id = std::to_string(environment["id"].get<int64_t>());
  auto members = call(Person::edit, "GET", "/permission-environment/see-permissions/" + id);
  ASSERT_EQ(members.status, 200) << members.body;
  // Exactly one permission row exists, and it is the creator's, as owner.
  ASSERT_EQ(members.json()["permissions"].size(), 1u);
  EXPECT_EQ(members.json()["permissions"][0]["user"]["id"], as(Person::edit).id);
  EXPECT_EQ(members.json()["permissions"][0]["role_environment"], "owner");
  auto views = call(Person::edit, "GET", "/view-pipeline-user/" + id + "/environment");
  ASSERT_EQ(views.status, 200) << views.body;
  // The kanban from the test name appears as a single view pipeline with all_view_id 1.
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
  // Every case starts from this valid body and changes only one key, so each 422 or 403 comes from
  // that key alone.
  const json base = {{"name", "Novo"}, {"enterprise_id", company_id()}, {"permission", "public"}};
  const auto with = [&](const char* key, json value) {
    // Works on a copy, so no case sees another case's change.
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
  // All cases run as the owner; this count must be unchanged after the loop, which proves no
  // refused request left a row.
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
  // This is the company's only live environment, as the count of 1 below confirms, so deleting it
  // is refused with 403 and it stays readable.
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
  // An outsider who names another company and this environment gets 404, the same code the access
  // table gives outsiders.
  EXPECT_EQ(call(Person::outsider, "POST", "/environment",
                 {{"name", "Intruso"},
                  {"enterprise_id", other_company_id()},
                  {"old_environment_id", only["id"]}})
                .status,
            404);
  EXPECT_EQ(live_environments(), 1);

  // The owner's request creates the new environment and retires the old one together: the live
  // count stays at 1 and the old uuid now reads 404.
  const auto replaced = call(Person::owner, "POST", "/environment", replacement_body);
  ASSERT_EQ(replaced.status, 201) << replaced.body;
  EXPECT_EQ(live_environments(), 1);
  EXPECT_EQ(call(Person::owner, "GET", uuid_path(only)).status, 404);
  EXPECT_EQ(call(Person::owner, "GET", uuid_path(replaced.json()["environment"])).status, 200);
}

TEST_F(EnvironmentsTest, EditingChangesOnlyTheKeysSent) {
  const json environment = make_environment("public", "Antigo");
  // Folders are inserted straight into the database: 502 is a child of 501 in this company, and
  // 503 belongs to the other company for the refusal case below.
  run_sql(service_.data_dir(),
          "INSERT INTO work_folders (id, enterprise_id, parent_id, name, created_at, updated_at) "
          "VALUES (501, " +
              std::to_string(company_id()) + ", NULL, 'Raiz', 'x', 'x'), (502, " +
              std::to_string(company_id()) + ", 501, 'Sub', 'x', 'x'), (503, " +
              std::to_string(other_company_id()) + ", NULL, 'Alheia', 'x', 'x')");
  const std::string path = id_path(environment);

  // complete_access is the lowest role allowed to edit here; the edit person gets 403 in the cases
  // below.
  auto renamed = call(Person::complete_access, "PUT", path,
                      {{"enterprise_id", company_id()},
                       {"name", "Novo"},
                       {"photo", ""},
                       {"lead", true},
                       {"color", "#22c55e"},
                       {"folder_id", 502}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  const json record = renamed.json()["environment"];
  EXPECT_EQ(record["name"], "Novo");
  EXPECT_EQ(record["color"], "#22c55e");
  EXPECT_EQ(record["folder_id"], 502);
  // The breadcrumb lists the folder chain from the root down to the folder that holds the
  // environment.
  EXPECT_EQ(record["breadcrumb"], json::parse(R"([{"id":501,"name":"Raiz","type":"FOLDER"},
                                                  {"id":502,"name":"Sub","type":"FOLDER"}])"));

  // This form sends only the distribution keys; the checks after it show that name and folder keep
  // the values from the previous edit.
  auto distribution =
      call(Person::complete_access, "PUT", path,
           {{"wp_distribution_type", "round_robin"},
            {"wp_selected_users", {as(Person::view).id, as(Person::company_member).id}}});
  ASSERT_EQ(distribution.status, 200) << distribution.body;
  const json after = distribution.json()["environment"];
  EXPECT_EQ(after["name"], "Novo");  // untouched by the other form
  EXPECT_EQ(after["folder_id"], 502);
  EXPECT_EQ(after["wp_distribution_type"], "round_robin");
  EXPECT_EQ(after["wp_selected_users"], json({as(Person::view).id, as(Person::company_member).id}));

  struct Case {
    std::string what;
    Person by;
    json body;
    long status;
  };
  // Each refusal is tried against the state left by the two accepted edits, and the read after the
  // loop proves that none of them changed name, folder or selected users.
  const std::vector<Case> cases = {
      {"a folder of another company", Person::owner, {{"folder_id", 503}}, 422},
      {"another company's id", Person::owner, {{"enterprise_id", other_company_id()}}, 422},
      {"someone outside the environment",
       Person::owner,
       {{"wp_selected_users", {as(Person::outsider).id}}},
       422},
      {"not a list of people", Person::owner, {{"wp_selected_users", "todos"}}, 422},
      {"a blank name", Person::owner, {{"name", " "}}, 422},
      {"below complete_access", Person::edit, {{"name", "Meu"}}, 403},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.by, "PUT", path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
  }
  const json unchanged = call(Person::owner, "GET", uuid_path(environment)).json()["environment"];
  EXPECT_EQ(unchanged["name"], "Novo");
  EXPECT_EQ(unchanged["folder_id"], 502);
  EXPECT_EQ(unchanged["wp_selected_users"].size(), 2u);

  // The icon: a colour clears the emoji and the other way round.
  auto icon = call(Person::complete_access, "PUT", "/environment/color/emoji",
                   {{"id", environment["id"]}, {"color", nullptr}, {"photo", "🎯"}});
  ASSERT_EQ(icon.status, 200) << icon.body;
  EXPECT_EQ(icon.json()["environment"]["photo"], "🎯");
  // Setting the emoji clears the colour to an empty string, not to null, even though null was
  // sent.
  EXPECT_EQ(icon.json()["environment"]["color"], "");
  // comment ranks below complete_access, so the icon route also answers 403.
  EXPECT_EQ(call(Person::comment, "PUT", "/environment/color/emoji",
                 {{"id", environment["id"]}, {"color", "#000000"}, {"photo", nullptr}})
                .status,
            403);
}

TEST_F(EnvironmentsTest, ListsShowWhatEachPersonMaySee) {
  make_environment("public", "Vendas 100%");
  make_environment("public", "Vendas_2026");
  make_environment("private", "Diretoria");
  // Keeps the order of the response, so each expected list also pins down the listing order.
  const auto names = [&](Person person, const std::string& query) {
    auto listed = call(person, "GET",
                       "/environment/user?enterprise_id=" + std::to_string(company_id()) + query);
    EXPECT_EQ(listed.status, 200) << listed.body;
    std::vector<std::string> found;
    const json answer = listed.json();
    for (const auto& environment : answer["environments"])
      found.push_back(environment["name"]);
    return found;
  };
  using Names = std::vector<std::string>;
  // The view person also sees the private Diretoria; the company member, who has no role in it,
  // sees only the public ones.
  EXPECT_EQ(names(Person::view, ""), (Names{"Diretoria", "Vendas 100%", "Vendas_2026"}));
  EXPECT_EQ(names(Person::company_member, ""), (Names{"Vendas 100%", "Vendas_2026"}));
  // The search ignores case: "vendas" finds both names that start with Vendas.
  EXPECT_EQ(names(Person::view, "&search=vendas"), (Names{"Vendas 100%", "Vendas_2026"}));
  // Wildcards are plain characters; a single character does not filter.
  EXPECT_EQ(names(Person::view, "&search=0%25"), (Names{"Vendas 100%"}));
  // "s_" matches only "Vendas_2026", because _ is taken literally and not as any one character.
  EXPECT_EQ(names(Person::view, "&search=s_"), (Names{"Vendas_2026"}));
  EXPECT_EQ(names(Person::view, "&search=x").size(), 3u);
  EXPECT_EQ(call(Person::outsider, "GET",
                 "/environment/user?enterprise_id=" + std::to_string(company_id()))
                .status,
            403);

  // Returns how many environments the service lists for the caller at the given minimum role or
  // above.
  const auto by_permission = [&](Person person, const std::string& minimum) {
    auto listed = call(person, "GET", "/environments/by-permission?min_permission=" + minimum);
    EXPECT_EQ(listed.status, 200) << listed.body;
    return listed.json()["environments"].size();
  };
  // An explicit role counts, not the one a public environment would give.
  EXPECT_EQ(by_permission(Person::view, "edit"), 0u);
  EXPECT_EQ(by_permission(Person::view, "view"), 3u);
  EXPECT_EQ(by_permission(Person::company_member, "edit"), 2u);
  EXPECT_EQ(by_permission(Person::comment, "complete_access"), 0u);
  // The owner holds the top role in all three environments, so even the strictest level counts
  // them all.
  EXPECT_EQ(by_permission(Person::owner, "owner"), 3u);
  // A level name outside the known roles is refused with 422.
  EXPECT_EQ(call(Person::owner, "GET", "/environments/by-permission?min_permission=admin").status,
            422);
}

TEST_F(EnvironmentsTest, CompanyMembersAreListedForMembersOnly) {
  const std::string path = "/enterprise/all-users/" + std::to_string(company_id());
  auto listed = call(Person::company_member, "GET", path);
  ASSERT_EQ(listed.status, 200) << listed.body;
  const json users = listed.json()["users"];
  ASSERT_EQ(users.size(), 6u);  // everyone but the other company's member
  std::map<int64_t, std::string> roles;
  for (const auto& entry : users)
    roles[entry["user"]["id"].get<int64_t>()] = entry["user"]["role"];
  EXPECT_EQ(roles.at(as(Person::owner).id), "owner");
  EXPECT_EQ(roles.at(as(Person::view).id), "member");
  EXPECT_FALSE(roles.contains(as(Person::outsider).id));
  // Unlike the role checks, this one reads the first entry, so it depends on the order of the
  // response.
  EXPECT_EQ(users[0]["user"]["color_icon_enterprise"]["letter"], "P");
  EXPECT_EQ(call(Person::outsider, "GET", path).status, 403);
  // A company that does not exist and a non-numeric id both answer 404, not 403.
  EXPECT_EQ(call(Person::owner, "GET", "/enterprise/all-users/999999").status, 404);
  EXPECT_EQ(call(Person::owner, "GET", "/enterprise/all-users/abc").status, 404);
}

}  // namespace
}  // namespace tovu::testing
