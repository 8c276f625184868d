/*
 * Tests the JSON key-value stores that KvStores hands out from one directory, and the store plugin
 * built on them. Each test gets a temporary directory from TempDirTest, and KvStores::load opens
 * or creates a named file there, optionally without auto-save. The tests check values across a new
 * KvStores over the same directory, refusal of unreadable files and unsafe names, whole-file
 * replacement by write_file_atomically even when the writer is killed, and removal of temporary
 * files left by interrupted writes. StorePluginTest then drives the plugin's operations through
 * their reply callbacks, as the page does.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fake_handles.h"
#include "plugins/kv_store.h"
#include "plugins/store_plugin.h"
#include "temp_dir_test.h"

namespace {

namespace fs = std::filesystem;
using tovu::plugins::KvStore;
using tovu::plugins::KvStores;
using tovu::plugins::StoreError;
using tovu::shell::Json;

class KvStoreTest : public tovu::testing::TempDirTest {
 protected:
  KvStoreTest() : TempDirTest("store") {}
};

// The first KvStores is scoped so it is gone before the second reads the file. Keys come back
// sorted as count, install_id, nested, so values()[0] and entries()[0] belong to "count", and
// erase answers true only while the key exists.
TEST_F(KvStoreTest, KeepsEveryKindOfValueAcrossAReopen) {
  {
    KvStores stores(dir);
    KvStore& store = stores.load("tovu-app.json");
    store.set("install_id", "6f1c2a7e-0d5b-4c3e-9a57-1b2c3d4e5f60");
    store.set("count", 3);
    store.set("nested", Json{{"a", {1, 2}}, {"b", nullptr}});
    store.set("gone", true);
    EXPECT_TRUE(store.erase("gone"));
    EXPECT_FALSE(store.erase("gone"));
  }
  KvStores again(dir);
  const KvStore& store = again.load("tovu-app.json");
  EXPECT_EQ(store.get("install_id"), "6f1c2a7e-0d5b-4c3e-9a57-1b2c3d4e5f60");
  EXPECT_EQ(store.get("nested"), (Json{{"a", {1, 2}}, {"b", nullptr}}));
  EXPECT_TRUE(store.get("gone").is_null());
  EXPECT_FALSE(store.has("gone"));
  EXPECT_EQ(store.length(), 3U);
  EXPECT_EQ(store.keys(), (Json{"count", "install_id", "nested"}));
  EXPECT_EQ(store.values()[0], 3);
  EXPECT_EQ(store.entries()[0], (Json{"count", 3}));
}

// With auto-save off nothing reaches disk until save(), and reload replaces memory with the file,
// so the unsaved "light" and the unsaved clear are both lost.
TEST_F(KvStoreTest, WithoutAutoSaveWritesOnlyOnSaveAndReloadDropsUnsavedChanges) {
  KvStores stores(dir);
  KvStore& store = stores.load("prefs.json", false);
  store.set("theme", "dark");
  EXPECT_FALSE(fs::exists(dir / "prefs.json"));
  store.save();
  store.set("theme", "light");
  store.reload();
  EXPECT_EQ(store.get("theme"), "dark");
  store.clear();
  EXPECT_EQ(store.length(), 0U);
  store.reload();
  // The file still holds only theme=dark, since the clear was never saved.
  EXPECT_EQ(Json::parse(read(dir / "prefs.json")), (Json{{"theme", "dark"}}));
  // A later load with auto-save turns it back on for the same store.
  stores.load("prefs.json", true).reset();
  EXPECT_EQ(Json::parse(read(dir / "prefs.json")), Json::object());
}

// A truncated object, an array, non-JSON text, an empty file and a directory are each refused with
// a StoreError whose message holds the full path.
TEST_F(KvStoreTest, RefusesAFileThatIsNotAReadableJsonObject) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"truncated.json", "{\"install_id\": \"6f1c"},
      {"array.json", "[1, 2]"},
      {"text.json", "not json"},
      {"empty.json", ""},
  };
  fs::create_directories(dir);
  for (const auto& [name, content] : cases) {
    write(dir / name, content);
  }
  fs::create_directories(dir / "folder.json");
  KvStores stores(dir);
  for (const std::string name :
       {"truncated.json", "array.json", "text.json", "empty.json", "folder.json"}) {
    SCOPED_TRACE(name);
    try {
      stores.load(name);
      ADD_FAILURE() << "loaded";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find((dir / name).string()), std::string::npos) << e.what();
    }
  }
  // Nothing was written over the unreadable file.
  EXPECT_EQ(read(dir / "truncated.json"), "{\"install_id\": \"6f1c");
}

// The cases expect plain names to pass, including dotfiles and names with no extension, and expect
// empty names, dot names, either path separator, any ".." and control characters such as NUL,
// newline, tab and DEL to be refused by both valid_store_name and load.
TEST_F(KvStoreTest, AcceptsOnlyPlainFileNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"tovu-app.json", true},
      {"settings", true},
      {".hidden.json", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../tovu-app.json", false},
      {"a/b.json", false},
      {"/etc/passwd", false},
      {"a\\b.json", false},
      {"a..json", false},
      {std::string("nul\0.json", 9), false},
      {"line\n.json", false},
      {"tab\t.json", false},
      {"del\x7f.json", false},
  };
  KvStores stores(dir);
  for (const auto& [name, valid] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tovu::plugins::valid_store_name(name), valid);
    if (!valid) {
      EXPECT_THROW(stores.load(name), StoreError);
    }
  }
}

// A non-empty directory at the target cannot be replaced, so the write throws.
TEST_F(KvStoreTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  fs::create_directories(dir / "taken.json" / "inside");
  EXPECT_THROW(tovu::plugins::write_file_atomically(dir / "taken.json", "{}"), StoreError);
  EXPECT_TRUE(fs::is_directory(dir / "taken.json" / "inside"));
  // Only taken.json is in the directory, so the failed write left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A writer killed at an arbitrary moment of a stream of writes leaves one of the two contents
// it alternates between, never a mix or a truncated file.
TEST_F(KvStoreTest, AKilledWriterLeavesTheOldOrTheNewContent) {
  fs::create_directories(dir);
  const fs::path target = dir / "store.json";
  // Different sizes mean a truncated or mixed result cannot equal either content.
  const std::string first(256 * 1024, 'a');
  const std::string second(300 * 1024, 'b');
  tovu::plugins::write_file_atomically(target, first);
  for (int round = 0; round < 5; ++round) {
    // The child writes one byte after each finished write, and the parent counts those bytes to
    // know how many writes completed before it kills the child.
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The forked child loops forever, alternating the two contents; it leaves through _exit when
    // the pipe write fails, so the parent process's cleanup does not run in the copy.
    if (child == 0) {
      ::close(progress[0]);
      for (int i = 0;; ++i) {
        tovu::plugins::write_file_atomically(target, i % 2 == 0 ? second : first);
        const char done = 'w';
        if (::write(progress[1], &done, 1) != 1) {
          ::_exit(1);
        }
      }
    }
    ::close(progress[1]);
    // Let it complete a few writes (a different number each round), then kill it mid-stream.
    char done = 0;
    // Round 0 waits for 3 finished writes and round 4 for 7, so the kill lands at a different
    // point each round.
    for (int i = 0; i < 3 + round; ++i) {
      ASSERT_EQ(::read(progress[0], &done, 1), 1);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);
    // The child must have died from the signal, not exited on its own.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string left = read(target);
    EXPECT_TRUE(left == first || left == second) << "round " << round << ": " << left.size();
  }
}

// Loading tovu-app.json removes ".tovu-app.json.Ab12Cd", while ".tovu-app.json.zz" and the other
// store's file stay, and the real file's value is still read.
TEST_F(KvStoreTest, LoadingRemovesTheTemporaryFilesOfInterruptedWrites) {
  fs::create_directories(dir);
  write(dir / "tovu-app.json", R"({"install_id": "id-1"})");
  for (const std::string name :
       {".tovu-app.json.Ab12Cd", ".tovu-app.json.zz", ".other.json.Ab12Cd"}) {
    write(dir / name, "{\"half");
  }
  KvStores stores(dir);
  EXPECT_EQ(stores.load("tovu-app.json").get("install_id"), "id-1");
  EXPECT_FALSE(fs::exists(dir / ".tovu-app.json.Ab12Cd"));
  // Files that are no interrupted write of this store stay.
  EXPECT_TRUE(fs::exists(dir / ".tovu-app.json.zz"));
  EXPECT_TRUE(fs::exists(dir / ".other.json.Ab12Cd"));
}

// The operations as the page calls them.
class StorePluginTest : public KvStoreTest {
 protected:
  // Operations answer through a callback; the helper keeps the reply, checks its ok flag against
  // the expectation, and returns the value, or the error text as a Json string.
  Json call(const std::string& op, const Json& args, bool expect_ok = true) {
    const auto& fn = plugin.operations.at(op);
    tovu::shell::CallContext context{app, window};
    tovu::shell::BridgeReply answer;
    fn(args, context, [&answer](tovu::shell::BridgeReply r) { answer = std::move(r); });
    EXPECT_EQ(answer.ok, expect_ok) << op << " " << args.dump() << ": " << answer.error;
    return answer.ok ? answer.value : Json(answer.error);
  }
  // The plugin is built only after the base SetUp has run, over a KvStores rooted at that
  // directory.
  void SetUp() override {
    KvStoreTest::SetUp();
    plugin = tovu::plugins::store_plugin(std::make_shared<KvStores>(dir));
  }
  tovu::testing::FakeWindow window;
  tovu::testing::FakeApp app{window};
  tovu::shell::Plugin plugin;
};

// A missing key answers null, set reaches the file at once, keys and values come back in sorted
// key order, and delete answers whether the key was present.
TEST_F(StorePluginTest, AnswersEachOperationAsThePageExpects) {
  const Json path = "tovu-app.json";
  EXPECT_EQ(call("load", {{"path", path}}), nullptr);
  EXPECT_EQ(call("get", {{"path", path}, {"key", "install_id"}}), nullptr);
  EXPECT_EQ(call("set", {{"path", path}, {"key", "install_id"}, {"value", "id-1"}}), nullptr);
  EXPECT_EQ(Json::parse(read(dir / "tovu-app.json")), (Json{{"install_id", "id-1"}}));
  EXPECT_EQ(call("set", {{"path", path}, {"key", "n"}, {"value", {1, 2}}}), nullptr);
  EXPECT_EQ(call("get", {{"path", path}, {"key", "install_id"}}), "id-1");
  EXPECT_EQ(call("has", {{"path", path}, {"key", "n"}}), true);
  EXPECT_EQ(call("length", {{"path", path}}), 2);
  EXPECT_EQ(call("keys", {{"path", path}}), (Json{"install_id", "n"}));
  EXPECT_EQ(call("values", {{"path", path}}), (Json{"id-1", {1, 2}}));
  EXPECT_EQ(call("entries", {{"path", path}}),
            Json::array({Json::array({"install_id", "id-1"}), Json::array({"n", {1, 2}})}));
  EXPECT_EQ(call("delete", {{"path", path}, {"key", "n"}}), true);
  EXPECT_EQ(call("delete", {{"path", path}, {"key", "n"}}), false);
  // An operation on a store not loaded yet loads it first.
  EXPECT_EQ(call("set", {{"path", "other.json"}, {"key", "k"}, {"value", 1}}), nullptr);
  EXPECT_TRUE(fs::exists(dir / "other.json"));
  EXPECT_EQ(call("clear", {{"path", path}}), nullptr);
  EXPECT_EQ(Json::parse(read(dir / "tovu-app.json")), Json::object());
}

// Errors name the bad argument and the command; a wrong-typed autoSave is refused, "../a.json"
// creates nothing beside the directory, and the broken file is left as it was.
TEST_F(StorePluginTest, RejectsBadArgumentsNamesAndUnreadableFiles) {
  fs::create_directories(dir);
  write(dir / "broken.json", "{");
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"load", Json::object(), "invalid args `path` for command `store:load`"},
      {"load", {{"path", "a.json"}, {"autoSave", "yes"}}, "invalid args `autoSave`"},
      {"get", {{"path", "a.json"}}, "invalid args `key` for command `store:get`"},
      {"set", {{"path", "a.json"}, {"key", 1}}, "invalid args `key` for command `store:set`"},
      {"set", {{"path", "../a.json"}, {"key", "k"}}, "refused store path `../a.json`"},
      {"load", {{"path", "broken.json"}}, "does not hold a JSON object"},
      {"get", {{"path", "broken.json"}, {"key", "k"}}, "does not hold a JSON object"},
  };
  for (const auto& [op, args, message] : cases) {
    SCOPED_TRACE(op + " " + args.dump());
    const Json error = call(op, args, false);
    EXPECT_NE(error.get<std::string>().find(message), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(dir.parent_path() / "a.json"));
  EXPECT_EQ(read(dir / "broken.json"), "{");
}

}  // namespace
