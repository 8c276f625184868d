/*
 * Checks that a staff account, created through the service's own command line, signs in at
 * /admin/auth and gets a token that works only there. An ordinary user's token is refused on the
 * admin side, the staff token is refused on the user side, and logout ends the staff token.
 */
#include <gtest/gtest.h>

#include "api.hpp"

namespace tovu::testing {
namespace {

TEST(StaffTest, StaffSignInIsSeparateFromUserSessions) {
  ServiceProcess service;
  Api api(service);
  const SignedIn ana = sign_up(api, "ana@example.com");
  const std::string data_dir = service.data_dir().string();

  // The staff command reads the password from standard input. A short one must make the command
  // exit with 2, and the named account with a longer password must be created with exit 0.
  EXPECT_EQ(
      run_service_command({"--data-dir", data_dir, "staff", "add", "root@example.com"}, "short\n"),
      2);
  ASSERT_EQ(
      run_service_command({"--data-dir", data_dir, "staff", "add", "root@example.com", "Root"},
                          "uma-senha-longa\n"),
      0);

  // Ana holds correct user credentials but is not staff, so the admin login must answer 403 rather
  // than 401.
  EXPECT_EQ(
      api.post("/admin/auth/login", {{"email", "ana@example.com"}, {"password", kPassword}}).status,
      403);
  EXPECT_EQ(
      api.post("/admin/auth/login", {{"email", "root@example.com"}, {"password", "wrong-one"}})
          .status,
      401);
  auto login = api.post("/admin/auth/login",
                        {{"email", "root@example.com"}, {"password", "uma-senha-longa"}});
  ASSERT_EQ(login.status, 200) << login.body;
  const std::string staff_token = login.json()["token"];
  EXPECT_FALSE(login.json()["expires_at"].get<std::string>().empty());
  EXPECT_EQ(login.json()["user"]["email"], "root@example.com");

  EXPECT_EQ(api.get("/admin/auth/me", staff_token).status, 200);
  EXPECT_EQ(api.get("/admin/auth/me", ana.token).status, 401);
  EXPECT_EQ(api.get("/auth/me", staff_token).status, 401);

  EXPECT_EQ(api.post("/admin/auth/logout", nlohmann::json::object(), staff_token).status, 200);
  EXPECT_EQ(api.get("/admin/auth/me", staff_token).status, 401);
}

}  // namespace
}  // namespace tovu::testing
