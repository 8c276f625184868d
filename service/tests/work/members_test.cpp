/*
 * Tests environment membership through the HTTP API: the member list, the rule that an environment
 * keeps an owner, which users and role names may be added, leaving and removal against visibility,
 * and enabling pipeline views. MembersTest wraps the membership endpoints. set_role and remove
 * post as the acting person, members reads the share list as the owner into a map keyed by user
 * id, and role_seen_by reports the role one person sees on the environment page. Each test makes
 * its own environment with make_environment.
 */
#include <gtest/gtest.h>

#include "work_fixture.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

class MembersTest : public WorkFixture {
 protected:
  // role is json so tests can send a string or a number, as the role-as-a-number case does.
  HttpResult set_role(Person by, const json& environment, int64_t user_id, const json& role) {
    return call(
        by, "POST", "/permission-environment",
        {{"environment_id", environment["id"]}, {"user_id", user_id}, {"permission", role}});
  }
  HttpResult remove(Person by, const json& environment, int64_t user_id) {
    return call(by, "POST", "/permission-environment/delete",
                {{"environment_id", environment["id"]}, {"user_id", user_id}});
  }
  // user id -> role, as the share dialog lists them.
  std::map<int64_t, std::string> members(const json& environment) {
    auto listed = call(Person::owner, "GET",
                       "/permission-environment/see-permissions/" +
                           std::to_string(environment["id"].get<int64_t>()));
    EXPECT_EQ(listed.status, 200) << listed.body;
    std::map<int64_t, std::string> roles;
    const json answer = listed.json();
    for (const auto& member : answer["permissions"])
      roles[member["user"]["id"].get<int64_t>()] = member["role_environment"];
    return roles;
  }
  std::string role_seen_by(Person person, const json& environment) {
    auto read = call(person, "GET",
                     "/environment/" + environment["uuid"].get<std::string>() + "/uuid?_t=1");
    // A refused read comes back as its status text, for example "403", so tests compare it in the
    // same string as a role.
    if (read.status != 200)
      return std::to_string(read.status);
    const json role = read.json()["environment"]["user_permission"]["role_environment"];
    // A member with no role is reported as the text "null".
    return role.is_null() ? "null" : role.get<std::string>();
  }
};

TEST_F(MembersTest, TheListShowsEachMemberWithRoleAndAvatar) {
  const json environment = make_environment("private");
  auto listed = call(Person::view, "GET",
                     "/permission-environment/see-permissions/" +
                         std::to_string(environment["id"].get<int64_t>()));
  ASSERT_EQ(listed.status, 200) << listed.body;
  const json entries = listed.json()["permissions"];
  // Five explicit members are expected, one for each role in the list below, and the view member
  // may read them.
  ASSERT_EQ(entries.size(), 5u);
  // Owners first, then down the ladder.
  std::vector<std::string> roles;
  for (const auto& entry : entries)
    roles.push_back(entry["role_environment"]);
  EXPECT_EQ(roles,
            (std::vector<std::string>{"owner", "complete_access", "edit", "comment", "view"}));
  const json& owner = entries[0]["user"];
  EXPECT_EQ(owner["id"], as(Person::owner).id);
  EXPECT_EQ(owner["email"], as(Person::owner).email);
  EXPECT_EQ(owner["name"], "Pessoa owner");
  EXPECT_EQ(owner["color_icon_enterprise"]["letter"], "P");
  EXPECT_TRUE(owner["color_icon_enterprise"]["color"].is_string());
  // Only the key is required; its value is not checked.
  EXPECT_TRUE(owner.contains("profile_photo_path"));
}

TEST_F(MembersTest, TheLastOwnerCannotLeaveBeRemovedOrDemoted) {
  const json environment = make_environment("private");
  const int64_t owner = as(Person::owner).id;
  struct Case {
    std::string what;
    HttpResult result;
  };
  // Both calls run while the vector is built, in order, before any check, and since both are
  // refused the owner keeps the role.
  const std::vector<Case> refused = {
      {"leaving", remove(Person::owner, environment, owner)},
      {"demoting oneself", set_role(Person::owner, environment, owner, "complete_access")},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(c.result.status, 422) << c.what << ": " << c.result.body;
    EXPECT_TRUE(c.result.json()["errors"].contains("user_id")) << c.what;
  }
  EXPECT_EQ(members(environment)[owner], "owner");

  // With a second owner, the first may step down, and then the second is the last one.
  ASSERT_EQ(set_role(Person::owner, environment, as(Person::edit).id, "owner").status, 200);
  EXPECT_EQ(set_role(Person::owner, environment, owner, "view").status, 200);
  EXPECT_EQ(role_seen_by(Person::owner, environment), "view");
  // The edit person is now the only owner, so leaving is refused with 422.
  EXPECT_EQ(remove(Person::edit, environment, as(Person::edit).id).status, 422);
  EXPECT_EQ(set_role(Person::edit, environment, owner, "owner").status, 200);
  // With two owners again, removing the edit person succeeds.
  EXPECT_EQ(remove(Person::owner, environment, as(Person::edit).id).status, 200);
}

TEST_F(MembersTest, OnlyCompanyMembersAndKnownRolesAreAdded) {
  const json environment = make_environment("private");
  struct Case {
    std::string what;
    int64_t user_id;
    json role;
    long status;
  };
  // The calls run in order. Only the last succeeds, and its " Comment " is stored trimmed and
  // lowercased as "comment", which is checked below. 999999 is used as an id that no user holds.
  const std::vector<Case> cases = {
      {"member of another company", as(Person::outsider).id, "view", 422},
      {"nobody", 999999, "view", 422},
      {"unknown role", as(Person::company_member).id, "admin", 422},
      {"role as a number", as(Person::company_member).id, 4, 422},
      {"role with capitals and blanks", as(Person::company_member).id, " Comment ", 200},
  };
  for (const auto& c : cases) {
    const auto answer = set_role(Person::owner, environment, c.user_id, c.role);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
  }
  const auto roles = members(environment);
  EXPECT_FALSE(roles.contains(as(Person::outsider).id));
  EXPECT_EQ(roles.at(as(Person::company_member).id), "comment");
  EXPECT_EQ(role_seen_by(Person::company_member, environment), "comment");
}

TEST_F(MembersTest, LeavingOrBeingRemovedLeavesWhatVisibilityGives) {
  const json shared = make_environment("public");
  const json closed = make_environment("private");
  // Anyone may leave; removing another needs the owner.
  EXPECT_EQ(remove(Person::complete_access, shared, as(Person::view).id).status, 403);
  EXPECT_EQ(remove(Person::view, shared, as(Person::view).id).status, 200);
  EXPECT_EQ(role_seen_by(Person::view, shared), "edit");  // a company member of a public one
  EXPECT_EQ(remove(Person::owner, closed, as(Person::comment).id).status, 200);
  // After removal from a private environment the page read itself fails, and role_seen_by returns
  // "403".
  EXPECT_EQ(role_seen_by(Person::comment, closed), "403");
  // Nobody to remove: an implicit member holds no explicit role.
  EXPECT_EQ(remove(Person::owner, shared, as(Person::company_member).id).status, 422);
}

TEST_F(MembersTest, ViewsAreEnabledOnceAndTheKanbanStays) {
  const json environment = make_environment("private");
  const std::string id = std::to_string(environment["id"].get<int64_t>());
  // all_view_id is json so the same view can be sent as the string "2" or the number 2.
  const auto enable = [&](Person person, const json& view) {
    return call(
        person, "POST", "/view-pipeline-user",
        {{"all_view_id", view}, {"user_id", as(person).id}, {"environment_id", environment["id"]}});
  };
  const auto listed = [&] {
    std::vector<std::pair<int64_t, int64_t>> views;  // id, all_view_id
    const json answer =
        call(Person::view, "GET", "/view-pipeline-user/" + id + "/environment").json();
    for (const auto& view : answer["viewPipelines"])
      views.emplace_back(view["id"], view["all_view_id"]);
    return views;
  };

  const auto first = enable(Person::complete_access, "2");
  ASSERT_EQ(first.status, 200) << first.body;
  const auto second = enable(Person::complete_access, 2);
  ASSERT_EQ(second.status, 200) << second.body;
  // "2" and 2 name the same view, so enabling it again returns the existing record instead of
  // adding one.
  EXPECT_EQ(second.json()["viewPipeline"]["id"], first.json()["viewPipeline"]["id"]);
  // Two views are expected: the kanban and the one just enabled.
  EXPECT_EQ(listed().size(), 2u);

  struct Case {
    std::string what;
    HttpResult result;
    long status;
  };
  const auto views = listed();
  ASSERT_FALSE(views.empty());
  // The first listed view is taken as the kanban; the final check confirms it has all_view_id 1.
  const int64_t kanban = views.front().first;
  // Every call here runs while the vector is built, before any status is checked.
  const std::vector<Case> cases = {
      {"an unknown view", enable(Person::complete_access, 5), 422},
      {"enabling below complete_access", enable(Person::edit, 3), 403},
      {"disabling the kanban",
       call(Person::owner, "DELETE", "/view-pipeline-user/" + std::to_string(kanban)), 422},
      {"disabling from another company",
       call(Person::outsider, "DELETE",
            "/view-pipeline-user/" +
                std::to_string(first.json()["viewPipeline"]["id"].get<int64_t>())),
       404},
      {"disabling one that does not exist",
       call(Person::owner, "DELETE", "/view-pipeline-user/999999"), 404},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result.status, c.status) << c.what << ": " << c.result.body;
  // None of the refused calls changed the list.
  EXPECT_EQ(listed().size(), 2u);

  const auto disabled = call(
      Person::complete_access, "DELETE",
      "/view-pipeline-user/" + std::to_string(first.json()["viewPipeline"]["id"].get<int64_t>()));
  EXPECT_EQ(disabled.status, 200) << disabled.body;
  // Disabling the enabled view leaves only the kanban, with all_view_id 1.
  EXPECT_EQ(listed(), (std::vector<std::pair<int64_t, int64_t>>{{kanban, 1}}));
}

}  // namespace
}  // namespace tovu::testing
