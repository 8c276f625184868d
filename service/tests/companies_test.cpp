/*
 * Tests companies (enterprises) end to end against a live service: creating and listing them,
 * switching the current one, tracking the last one visited, losing access, refusing cross-company
 * access, per-company layout preferences and invitations. A request names its company by an id in
 * the body or path, or by the X-Enterprise-Id header carrying the company's uuid. Some states,
 * such as a removed membership or a pending invitation, are written straight into the database
 * before the requests that check them.
 */
#include <gtest/gtest.h>

#include "api.hpp"

namespace tovu::testing {
namespace {

class CompaniesTest : public ::testing::Test {
 protected:
  // Creates a company as `user` and returns the answer's enterprise object. The user_id of 999 in
  // the body must not pick the acting user: the creator, taken from the token, comes back as
  // owner. A wrong status is reported but not fatal, so the caller then gets whatever the answer
  // held.
  nlohmann::json create_company(const SignedIn& user, const std::string& name) {
    auto created = api_.post("/enterprise",
                             {{"name", name},
                              {"user_id", 999},  // never chooses who acts
                              {"description", "description"},
                              {"photo", ""},
                              {"links", nlohmann::json::array()},
                              {"is_new_enterprise", true}},
                             user.token);
    EXPECT_EQ(created.status, 201) << created.body;
    return created.json()["enterprise"];
  }

  ServiceProcess service_;
  Api api_{service_};
};

TEST_F(CompaniesTest, CreateListSwitchAndTrack) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const auto first = create_company(ana, "Acme");
  const auto second = create_company(ana, "Beta");
  EXPECT_EQ(first["role"], "owner");
  // 36 characters is the canonical uuid text: 32 hex digits and 4 hyphens.
  EXPECT_EQ(first["uuid"].get<std::string>().size(), 36u);

  auto listed = api_.get("/enterprise/user?user_id=" + std::to_string(ana.id), ana.token);
  ASSERT_EQ(listed.status, 200);
  EXPECT_EQ(listed.json()["enterprises"].size(), 2u);
  // Acme, created first, is expected at entry 0 of the access list.
  auto pivot = api_.get("/user/access/enterprise/" + std::to_string(ana.id), ana.token);
  ASSERT_EQ(pivot.status, 200);
  EXPECT_EQ(pivot.json()["enterprise_pivot"][0]["enterprise"]["name"], "Acme");

  const std::string uuid = second["uuid"];
  // Details by uuid, scoped to the same company; the extra _t query parameter must not change the
  // answer.
  auto details =
      api_.get("/enterprise/" + uuid + "/uuid?_t=1", ana.token, {"X-Enterprise-Id: " + uuid});
  ASSERT_EQ(details.status, 200);
  EXPECT_EQ(details.json()["enterprise"]["name"], "Beta");

  // Switching sets current_enterprise on /auth/me, and the permission lookup for that company
  // gives the owner role.
  ASSERT_EQ(
      api_.post("/users/switch-enterprise", {{"enterprise_id", second["id"]}}, ana.token).status,
      200);
  EXPECT_EQ(api_.get("/auth/me", ana.token).json()["current_enterprise"], second["id"]);
  auto permission = api_.get(
      "/auth/permission?enterprise_id=" + std::to_string(second["id"].get<int>()), ana.token);
  EXPECT_EQ(permission.json()["role"]["role_name"], "owner");

  // Records Acme as the last company; with no invitation behind it invite_accepted is false, and
  // verify-currents reports the same uuid.
  ASSERT_EQ(api_.post("/users/last-enterprise",
                      {{"enterprise_uuid", first["uuid"]}, {"source", "route"}}, ana.token)
                .status,
            200);
  auto last = api_.get("/users/last-enterprise", ana.token);
  ASSERT_EQ(last.status, 200);
  EXPECT_EQ(last.json()["last_enterprise_uuid"], first["uuid"]);
  EXPECT_EQ(last.json()["invite_accepted"], false);
  EXPECT_EQ(api_.get("/users/verify-currents", ana.token).json()["enterprise"]["uuid"],
            first["uuid"]);
}

TEST_F(CompaniesTest, LostAccessSuggestsAnotherCompanyOr404) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const auto kept = create_company(ana, "Kept");
  const auto lost = create_company(ana, "Lost");
  api_.post("/users/switch-enterprise", {{"enterprise_id", kept["id"]}}, ana.token);
  // Drops every membership of Lost, as if the user had been removed, while Kept stays current.
  run_sql(service_.data_dir(), "DELETE FROM enterprise_members WHERE enterprise_id = " +
                                   std::to_string(lost["id"].get<int>()));

  // Reporting a company the user no longer belongs to is refused with 403, and the answer suggests
  // Kept, the one still held; asking by that uuid gives 404.
  auto report = api_.post("/users/last-enterprise",
                          {{"enterprise_uuid", lost["uuid"]}, {"source", "visible"}}, ana.token);
  ASSERT_EQ(report.status, 403);
  EXPECT_EQ(report.json()["data"]["suggested_enterprise"]["uuid"], kept["uuid"]);
  const std::string lost_uuid = lost["uuid"];
  EXPECT_EQ(api_.get("/users/last-enterprise?enterprise_uuid=" + lost_uuid, ana.token).status, 404);
}

TEST_F(CompaniesTest, CrossCompanyAccessIsRefused) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const SignedIn bia = sign_up(api_, "bia@example.com");
  const auto anas = create_company(ana, "Ana's");
  const std::string uuid = anas["uuid"];
  const std::string scope = "X-Enterprise-Id: " + uuid;

  // The routes that hash passwords act for no one but the caller, whatever ids or scope they carry.
  ASSERT_EQ(run_service_command(
                {"--data-dir", service_.data_dir().string(), "staff", "add", "root@example.com"},
                "uma-senha-longa\n"),
            0);
  // Bia signs in while sending Ana's company scope; the session she gets must still be outside
  // that company.
  const auto bia_again =
      api_.post("/auth", {{"email", bia.email}, {"password", kPassword}}, "", {scope});
  // A sign-up that names Ana's company and Ana's user id; the new account must end up in neither.
  const auto newcomer = api_.post("/user",
                                  {{"name", "Caio"},
                                   {"email", "caio@example.com"},
                                   {"phone", "+5511999990000"},
                                   {"password", kPassword},
                                   {"enterprise_id", anas["id"]},
                                   {"user_id", ana.id}},
                                  "", {scope});
  const std::string newcomer_token =
      api_.post("/auth", {{"email", "caio@example.com"}, {"password", kPassword}}).json()["token"];
  // The verification code mailed on Ana's sign-up, later offered as a password reset code.
  const std::string anas_code =
      find_in(wait_for_mail(service_.data_dir(), 1), R"(código de verificação é: (\d{6}))");
  ASSERT_EQ(anas_code.size(), 6u);

  struct Case {
    std::string what;
    HttpResult result;
    long status;
  };
  // A braced list evaluates its elements in order, so the requests run as listed: both
  // password-change attempts come before the check that Ana's password still works.
  const std::vector<Case> cases = {
      {"details", api_.get("/enterprise/" + uuid + "/uuid", bia.token), 403},
      {"scope header", api_.get("/user-theme", bia.token, {scope}), 403},
      {"scope header on preferences", api_.get("/enterprise/preferences", bia.token, {scope}), 403},
      {"access list of another user",
       api_.get("/user/access/enterprise/" + std::to_string(ana.id), bia.token), 403},
      {"companies of another user",
       api_.get("/enterprise/user?user_id=" + std::to_string(ana.id), bia.token), 403},
      {"switch", api_.post("/users/switch-enterprise", {{"enterprise_id", anas["id"]}}, bia.token),
       403},
      {"unknown company",
       api_.get("/enterprise/00000000-0000-4000-8000-000000000000/uuid", bia.token), 404},
      {"exception path ignores the scope header", api_.get("/user-language", bia.token, {scope}),
       200},
      {"own scope", api_.get("/user-theme", ana.token, {scope}), 200},
      {"sign-in under another company's scope header", bia_again, 200},
      {"that session still outside the company",
       api_.get("/enterprise/" + uuid + "/uuid", bia_again.json()["token"].get<std::string>()),
       403},
      {"sign-up naming another company and user", newcomer, 201},
      {"that account in neither", api_.get("/enterprise/" + uuid + "/uuid", newcomer_token), 403},
      {"staff sign-in with a company owner's password",
       api_.post("/admin/auth/login", {{"email", ana.email}, {"password", kPassword}}), 403},
      {"password change with a session instead of a reset code",
       api_.post("/auth/change-password", {{"password", "nova-senha-1"}}, ana.token), 422},
      {"password change with a verification code",
       api_.post("/auth/change-password",
                 {{"token_reset_password", anas_code}, {"password", "nova-senha-1"}}),
       404},
      {"the owner's password unchanged",
       api_.post("/auth", {{"email", ana.email}, {"password", kPassword}}), 200},
  };
  // SCOPED_TRACE labels each failure with the case's name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.status, c.status) << c.result.body;
  }
}

TEST_F(CompaniesTest, LayoutPreferencesPerCompany) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const auto company = create_company(ana, "Acme");
  // Preferences are kept per company, chosen by the scope header built from the company's uuid.
  const std::string scope = "X-Enterprise-Id: " + company["uuid"].get<std::string>();
  const nlohmann::json layout = {{"my_tasks_style", {{"card_painel_size", "modal"}}}};
  // A layout saved under the scope reads back unchanged; an unknown panel size is refused, and so
  // is a read with no scope header.
  EXPECT_EQ(api_.call("PUT", "/enterprise/preferences", layout, ana.token, {scope}).status, 200);
  EXPECT_EQ(api_.get("/enterprise/preferences", ana.token, {scope}).json()["data"], layout);
  EXPECT_EQ(api_.call("PUT", "/enterprise/preferences",
                      {{"my_tasks_style", {{"card_painel_size", "huge"}}}}, ana.token, {scope})
                .status,
            422);
  EXPECT_EQ(api_.get("/enterprise/preferences", ana.token).status, 422);
  const std::string color_path = "/user-icon-color/" + std::to_string(company["id"].get<int>());
  // The icon colour is addressed by company id in the path; a hex colour is accepted, and text
  // outside that form is refused.
  EXPECT_EQ(api_.call("PUT", color_path, {{"color", "#112233"}}, ana.token).status, 200);
  EXPECT_EQ(api_.call("PUT", color_path, {{"color", "red; drop"}}, ana.token).status, 422);
}

TEST_F(CompaniesTest, InvitationsAreAcceptedOnceByTheInvitedAddressOnly) {
  const SignedIn ana = sign_up(api_, "ana@example.com");
  const auto company = create_company(ana, "Acme");
  const std::string id = std::to_string(company["id"].get<int>());
  // Three invitations written directly: Bia's and Caio's expire far ahead, while Dani's has
  // already expired.
  run_sql(service_.data_dir(),
          "INSERT INTO enterprise_invitations (uuid, enterprise_id, email, role, expires_at, "
          "created_at) VALUES ('11111111-1111-4111-8111-111111111111', " +
              id +
              ", 'bia@example.com', 'member', '2999-01-01T00:00:00.000000Z', 'now'), "
              "('22222222-2222-4222-8222-222222222222', " +
              id +
              ", 'caio@example.com', 'member', '2999-01-01T00:00:00.000000Z', 'now'), "
              "('33333333-3333-4333-8333-333333333333', " +
              id + ", 'dani@example.com', 'member', '2000-01-01T00:00:00.000000Z', 'now')");
  const std::string bia_invite = "11111111-1111-4111-8111-111111111111";

  // The invitation link reveals its address without a session; the expired one is not found.
  auto email = api_.get("/enterprise/enjoy-by-mail/" + bia_invite);
  ASSERT_EQ(email.status, 200);
  EXPECT_EQ(email.json()["email"], "bia@example.com");
  EXPECT_EQ(api_.get("/enterprise/enjoy-by-mail/33333333-3333-4333-8333-333333333333").status, 404);

  // Sign-up by invitation: the address is proven, the company joined, the home told once.
  auto wrong_address = api_.post("/user", {{"name", "Eve"},
                                           {"email", "eve@example.com"},
                                           {"password", kPassword},
                                           {"token", bia_invite}});
  // Bia's invitation used under another address is refused, so the invitation binds the address.
  EXPECT_EQ(wrong_address.status, 422);
  auto created = api_.post("/user", {{"name", "Bia"},
                                     {"email", "bia@example.com"},
                                     {"password", kPassword},
                                     {"token", bia_invite}});
  // Signing up with the invitation marks the address verified at once, the invitation itself being
  // the proof.
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_FALSE(created.json()["user"]["email_verified_at"].is_null());
  const std::string bia =
      api_.post("/auth", {{"email", "bia@example.com"}, {"password", kPassword}}).json()["token"];
  // The first read reports the accepted invitation and its company; the second reports false, so
  // this is reported only once.
  auto first = api_.get("/users/last-enterprise", bia);
  EXPECT_EQ(first.json()["invite_accepted"], true);
  EXPECT_EQ(first.json()["invited_enterprise"]["uuid"], company["uuid"]);
  EXPECT_EQ(api_.get("/users/last-enterprise", bia).json()["invite_accepted"], false);

  // Sign-in with an invitation: only the invited account accepts it.
  sign_up(api_, "caio@example.com");
  // Ana signs in with Caio's invitation and it stays unaccepted; Caio's own sign-in accepts it
  // with the invitation's role.
  auto by_other = api_.post("/auth", {{"email", "ana@example.com"},
                                      {"password", kPassword},
                                      {"invite", "22222222-2222-4222-8222-222222222222"}});
  EXPECT_EQ(by_other.json()["invite_accepted"], false);
  auto by_caio = api_.post("/auth", {{"email", "caio@example.com"},
                                     {"password", kPassword},
                                     {"invite", "22222222-2222-4222-8222-222222222222"}});
  ASSERT_EQ(by_caio.status, 200);
  EXPECT_EQ(by_caio.json()["invite_accepted"], true);
  EXPECT_EQ(by_caio.json()["invited_enterprise"]["uuid"], company["uuid"]);
  EXPECT_EQ(by_caio.json()["role"]["role_name"], "member");
}

}  // namespace
}  // namespace tovu::testing
