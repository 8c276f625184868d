/*
 * Runs the file store in a throwaway directory. put writes or replaces a key's bytes, get returns
 * them or a value that tests false, and remove deletes them. Empty keys, keys with separators, dot
 * names and the draft prefix are refused with invalid_argument by both put and get.
 */
#include <gtest/gtest.h>

#include "files/file_store.hpp"
#include "service_process.hpp"

namespace tovu::testing {
namespace {

TEST(FileStore, StoresReplacesAndRefusesNamesThatAreNotItsOwn) {
  const auto dir = make_temp_dir("tovu-files-");
  const files::FileStore store(dir / "store");
  EXPECT_FALSE(store.get("a.bin"));
  store.put("a.bin", std::string("first\0bytes", 11));
  EXPECT_EQ(store.get("a.bin"), std::string("first\0bytes", 11));
  store.put("a.bin", "second");
  EXPECT_EQ(store.get("a.bin"), "second");
  // Exactly one directory entry after a replace means the write's draft did not stay beside the
  // stored file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "store"),
                          std::filesystem::directory_iterator()),
            1)
      << "no drafts are left behind";
  store.remove("a.bin");
  EXPECT_FALSE(store.get("a.bin"));

  for (const char* key : {"", "../secret", "a/b", "..", ".draft-x", "a\\b"}) {
    EXPECT_THROW(store.put(key, "x"), std::invalid_argument) << key;
    EXPECT_THROW(store.get(key), std::invalid_argument) << key;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "secret"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovu::testing
