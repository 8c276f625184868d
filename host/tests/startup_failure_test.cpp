// The start-up's failure exits, observed on the real executable (no display is needed: both
// happen before the window toolkit starts).
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs the built host with the given arguments and extra NAME=VALUE variables, and returns its
// exit status and standard error.
Outcome run_host(std::vector<std::string> args, const std::vector<std::string>& extra_env) {
  args.insert(args.begin(), TOVU_TEST_HOST_BIN);
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  gchar** env = g_get_environ();
  // Both display variables are removed before extra_env is applied, so an entry in extra_env can
  // still set one.
  env = g_environ_unsetenv(env, "DISPLAY");
  env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  for (const auto& entry : extra_env) {
    const auto eq = entry.find('=');
    env = g_environ_setenv(env, entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), TRUE);
  }
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint wait_status = 0;
  Outcome outcome;
  if (g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                   &wait_status, nullptr)) {
    // The exit status is read only for a normal exit; a signal or a failed spawn leaves -1, which
    // no expectation accepts.
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    outcome.err = err != nullptr ? err : "";
  }
  g_free(out);
  g_free(err);
  g_strfreev(env);
  return outcome;
}

}  // namespace

TEST(StartupFailure, AConfigurationRecordThatCannotBeBuiltExitsWith101) {
  // Setting the variable makes building the record fail; the host must exit with 101 and print the
  // message on standard error.
  const Outcome outcome = run_host({}, {"TOVU_TEST_FAIL_CONFIG_RECORD=1"});
  EXPECT_EQ(outcome.status, 101);
  EXPECT_NE(outcome.err.find("the generated application context failed during creation"),
            std::string::npos)
      << outcome.err;
}

TEST(StartupFailure, AnInvalidServiceUrlIsRefusedBeforeAnythingStarts) {
  // ftp is not accepted for the service URL; the host exits with 2 and names the service URL in
  // its message.
  const Outcome outcome = run_host({"--service-url", "ftp://127.0.0.1"}, {});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("service URL"), std::string::npos) << outcome.err;
}
