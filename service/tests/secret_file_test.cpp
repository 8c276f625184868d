/*
 * Tests that realtime::load_or_create_secret, called at once from eight threads on one new file
 * path, gives all of them the same secret and leaves only that file behind.
 */
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "realtime/secret_file.hpp"
#include "service_process.hpp"

namespace tovu::testing {
namespace {

// Instances starting together on one shared data directory must all sign with one secret.
TEST(SecretFile, InstancesStartingTogetherShareTheOneSecretWritten) {
  const auto dir = make_temp_dir("tovu-secret-");
  const auto file = dir / "realtime-secret";
  std::mutex mutex;
  std::set<std::string> seen;
  std::vector<std::jthread> instances;
  for (int i = 0; i < 8; ++i) {
    instances.emplace_back([&] {
      const auto secret = realtime::load_or_create_secret(file);
      std::lock_guard lock(mutex);
      seen.insert(secret);
    });
  }
  // Clearing the jthreads joins each one before seen is read.
  instances.clear();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(realtime::load_or_create_secret(file), *seen.begin());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1)
      << "no drafts are left behind";
  // The secret file must be readable and writable by its owner only, with no other permission bits
  // set.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovu::testing
