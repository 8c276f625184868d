// The updater's choice between replacing its own executable and handing a Debian package to the
// desktop, over real directories, a real update server (libsoup, on this thread's main loop) and
// packages signed by the real minisign tool. The desktop's opener is a recording stand-in.
#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base64.h"
#include "fake_handles.h"
#include "plugins/install_kind.h"
#include "plugins/updater_install.h"
#include "plugins/updater_plugin.h"
#include "temp_dir_test.h"

namespace {

namespace fs = std::filesystem;
using tovu::plugins::detect_install_kind;
using tovu::plugins::InstallKind;
using tovu::shell::BridgeReply;
using tovu::shell::Json;
using tovu::testing::base64;

// Runs a command found on PATH with its output discarded, and fails the test when it cannot start
// or does not exit with success. An ASSERT in a void helper returns only from the helper, so
// callers carry on after a failure.
void run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  const bool ran =
      g_spawn_sync(nullptr, argv.data(), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                            G_SPAWN_STDERR_TO_DEV_NULL),
                   nullptr, nullptr, nullptr, nullptr, &status, &error);
  ASSERT_TRUE(ran) << command.front() << ": " << (error ? error->message : "");
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << command.front() << " failed";
}

// The machine name from uname, such as x86_64, forms the platform keys linux-<arch> and
// linux-<arch>-deb under which offer lists the package.
std::string arch() {
  utsname name{};
  uname(&name);
  return name.machine;
}

// The start of a real Debian package: the ar magic and the "debian-binary" member.
const std::string kDebBytes =
    "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n"
    "control.tar.xz  ...the rest of a package...";
// Bytes offered when the update replaces the executable itself. They are not a Debian archive,
// which the second verification case relies on.
const std::string kExecutableBytes = "#!/bin/sh\necho tovu 1.0.35\n";

// Each test gets two writable copies of an old executable (own and local), two minisign key pairs,
// and a local libsoup server whose replies come from package and answer. SetUp must run before
// offer or updater, since both use base and pubkey.
class UpdateHandoffTest : public tovu::testing::TempDirTest {
 protected:
  UpdateHandoffTest() : TempDirTest("handoff") {}

  void SetUp() override {
    fs::create_directories(dir / "keys");
    for (const char* copy : {"own", "local"}) {
      fs::create_directories(dir / copy);
      write(dir / copy / "tovu", "old executable");
      fs::permissions(dir / copy / "tovu", fs::perms(0755));
    }
    for (const char* key : {"right", "other"}) {
      // -W makes keys without a password, so the signing in offer needs no input.
      run({"minisign", "-G", "-W", "-p", (dir / "keys" / key).string() + ".pub", "-s",
           (dir / "keys" / key).string() + ".key"});
    }
    // pubkey is the Base64 of the whole right.pub file, comment line included, the form the key
    // setting takes.
    pubkey = base64(read(dir / "keys/right.pub"));

    server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, &UpdateHandoffTest::serve, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port; the port actually bound is read back from the
    // server's URIs to build base.
    ASSERT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    GSList* uris = soup_server_get_uris(server);
    base = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }

  void TearDown() override {
    // server stays null when SetUp stopped before creating it.
    if (server != nullptr) {
      soup_server_disconnect(server);
      g_object_unref(server);
    }
  }

  // Where the updater may not write as the running user: a directory another user owns (root can
  // give one away; anyone else finds one under /usr).
  fs::path foreign_executable() {
    // Root may write anywhere, so a path under /usr is unwritable only for other users; as root, a
    // directory inside the test's own tree is given to another owner instead.
    if (::geteuid() != 0) {
      return "/usr/bin/tovu-update-test-absent";
    }
    const auto foreign = dir / "foreign";
    fs::create_directories(foreign);
    write(foreign / "tovu", "old executable");
    EXPECT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    return foreign / "tovu";
  }

  // The release the server offers: `bytes` signed by `key`, under both platform keys.
  void offer(const std::string& bytes, const std::string& key) {
    package = bytes;
    // The package is signed with the chosen key, and the signature text goes into the answer. The
    // same location is listed under both the plain and the -deb key, so either install kind finds
    // a package.
    write(dir / "package", bytes);
    run({"minisign", "-S", "-s", (dir / "keys" / key).string() + ".key", "-m",
         (dir / "package").string(), "-x", (dir / "package.minisig").string()});
    const Json location{{"url", base + "/package"}, {"signature", read(dir / "package.minisig")}};
    answer =
        Json{{"version", "1.0.35"},
             {"notes", "Correções"},
             {"platforms", {{"linux-" + arch(), location}, {"linux-" + arch() + "-deb", location}}}}
            .dump();
  }

  // Builds the updater over the test's server and key, reporting version 1.0.34 so that the
  // offered 1.0.35 is newer. open_package records each URI and reports success without opening
  // anything.
  tovu::shell::Plugin updater(const fs::path& executable, InstallKind kind) {
    return tovu::plugins::updater_plugin(
        {.endpoint = base + "/updates/{{target}}-{{arch}}/{{current_version}}",
         .pubkey = pubkey,
         .current_version = "1.0.34",
         .executable = executable,
         .install_kind = kind,
         .package_directory = dir / "cache/updates",
         .open_package = [this](const std::string& uri) {
           opened.push_back(uri);
           return true;
         }});
  }

  // Calls one operation and runs the main loop until it answers.
  BridgeReply call(tovu::shell::Plugin& plugin, const std::string& operation) {
    std::optional<BridgeReply> reply;
    tovu::testing::FakeWindow window;
    tovu::testing::FakeApp app(window);
    tovu::shell::CallContext context{app, window};
    // Operations take JSON arguments, a context and a reply callback, and may reply later from the
    // main loop. The loop is iterated until a reply comes or 60 seconds pass.
    plugin.operations.at(operation)(Json::object(), context,
                                    [&reply](BridgeReply r) { reply = std::move(r); });
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!reply && g_get_monotonic_time() < deadline) {
      g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_TRUE(reply.has_value()) << operation << " never answered";
    // A missing reply is already reported by the EXPECT; returning a failure keeps callers from
    // reading an empty optional.
    return reply.value_or(BridgeReply::failure("no answer"));
  }

  static void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                    gpointer data) {
    auto& self = *static_cast<UpdateHandoffTest*>(data);
    // /package gets the package bytes and every other path gets the release JSON. Requests under
    // /updates/ also record the X-Tovu-Install-Kind header, empty when absent, so tests can check
    // which kind the updater asked for.
    const std::string& body = std::string(path) == "/package" ? self.package : self.answer;
    if (std::string(path).starts_with("/updates/")) {
      const char* kind = soup_message_headers_get_one(
          soup_server_message_get_request_headers(message), "X-Tovu-Install-Kind");
      self.kinds_asked.emplace_back(kind != nullptr ? kind : "");
    }
    soup_server_message_set_status(message, 200, nullptr);
    // SOUP_MEMORY_COPY copies the body, since package and answer change with the next offer.
    soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY,
                                     body.data(), body.size());
  }

  SoupServer* server = nullptr;
  std::string base;
  std::string pubkey;
  std::string package;
  std::string answer;
  std::vector<std::string> kinds_asked;
  std::vector<std::string> opened;
};

TEST_F(UpdateHandoffTest, ReplacesItsOwnCopyAndHandsASystemPackageToTheDesktop) {
  struct Row {
    const char* name;
    fs::path executable;
    fs::path managed_tree;  // the package manager's tree
    InstallKind kind;
  };
  const auto own = dir / "own/tovu";
  // The rows cover each outcome of detect_install_kind. A writable directory outside the managed
  // tree and the tree's local part both count as the user's; a directory another user owns, or a
  // writable one inside the managed tree, counts as a package install.
  for (const auto& row : std::vector<Row>{
           {"the user's own directory", own, "/usr", InstallKind::executable},
           {"a directory another user owns", foreign_executable(), "/usr", InstallKind::package},
           // Root running the packaged application: writable, but the package manager's.
           {"the user's directory inside the package manager's tree", own, dir,
            InstallKind::package},
           {"the user's directory in the tree's local part", dir / "local/tovu", dir,
            InstallKind::executable},
       }) {
    SCOPED_TRACE(row.name);
    opened.clear();
    kinds_asked.clear();
    // A package install is offered Debian bytes and an executable install is offered script bytes,
    // so handing on the wrong kind shows in the checks below.
    const bool system = row.kind == InstallKind::package;
    const auto before = fs::exists(row.executable) ? read(row.executable) : std::string();
    offer(system ? kDebBytes : kExecutableBytes, "right");

    ASSERT_EQ(detect_install_kind(row.executable, row.managed_tree), row.kind);
    auto plugin = updater(row.executable, row.kind);
    const auto checked = call(plugin, "check");
    ASSERT_TRUE(checked.ok) << checked.error;
    EXPECT_EQ(checked.value["installKind"], system ? "package" : "executable");
    EXPECT_EQ(checked.value["notes"], "Correções");
    // Each check makes exactly one request under /updates/, with deb or executable in the header.
    EXPECT_EQ(kinds_asked, std::vector<std::string>{system ? "deb" : "executable"});
    const auto downloaded = call(plugin, "download");
    ASSERT_TRUE(downloaded.ok) << downloaded.error;
    const auto installed = call(plugin, "install");
    ASSERT_TRUE(installed.ok) << installed.error;

    if (system) {
      const fs::path saved = installed.value["package"].get<std::string>();
      // The saved name comes from the product and the offered version, under the package directory
      // given to the updater.
      EXPECT_EQ(saved, dir / "cache/updates/tovu_1.0.35.deb");
      EXPECT_EQ(read(saved), kDebBytes);
      EXPECT_EQ(opened, std::vector<std::string>{"file://" + saved.string()});
      EXPECT_EQ(installed.value["opened"], true);
      // Besides opening the file, install returns an apt command with the path quoted, to run by
      // hand.
      EXPECT_EQ(installed.value["command"], "sudo apt install '" + saved.string() + "'");
      // The executable is the package manager's: untouched.
      EXPECT_EQ(fs::exists(row.executable) ? read(row.executable) : std::string(), before);
    } else {
      // An executable install answers null and opens nothing on the desktop.
      EXPECT_EQ(installed.value, nullptr);
      EXPECT_EQ(read(row.executable), kExecutableBytes);
      EXPECT_TRUE(opened.empty());
      // Removing the kept previous copy and restoring the old bytes puts the directory back as it
      // was, so the third row, which reuses own, starts from the same state.
      tovu::plugins::remove_previous_executable(row.executable);
      write(row.executable, "old executable");
    }
  }
}

// Each row offers a package that fails verification in one way. download must refuse with a
// message naming the reason, and neither install path may hand anything to the desktop or leave a
// .deb in the cache.
TEST_F(UpdateHandoffTest, NeverHandsOnAPackageThatDoesNotVerify) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* key;
    const char* reason;
  };
  for (const auto& row : std::vector<Row>{
           {"signed with another key", kDebBytes, "other", "key"},
           {"signed, but not a Debian package", kExecutableBytes, "right", "not a Debian package"},
       }) {
    SCOPED_TRACE(row.name);
    offer(row.bytes, row.key);
    auto plugin = updater(dir / "own/tovu", InstallKind::package);
    ASSERT_TRUE(call(plugin, "check").ok);
    const auto downloaded = call(plugin, "download");
    EXPECT_FALSE(downloaded.ok);
    EXPECT_NE(downloaded.error.find(row.reason), std::string::npos) << downloaded.error;
    // Without a verified download install fails too, and download_and_install refuses for the same
    // package.
    EXPECT_FALSE(call(plugin, "install").ok);
    EXPECT_FALSE(call(plugin, "download_and_install").ok);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(dir / "cache/updates/tovu_1.0.35.deb"));
  }
}

}  // namespace
