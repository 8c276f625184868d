/*
 * Checks which TOVU_UPDATE_PUBKEY values update_pubkey accepts: the Base64 of a minisign
 * public-key file is accepted whatever its comment line, even with a trailing newline, and every
 * other value makes it throw runtime_error. Each case sets the variable before calling, and the
 * variable is removed at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base64.h"
#include "config_record.h"

namespace {

using tovu::testing::base64;

std::string fixture_public_key() {
  std::ifstream in(std::string(TOVU_TEST_FIXTURES) + "/minisign/signer.pub");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The key the host trusts for updates, from the setting.
struct UpdateKeySettingCase {
  const char* name;
  std::string setting;
  bool accepted;
};

TEST(UpdateKeySettingTest, AcceptsMinisignPublicKeysWhateverTheirCommentAndRefusesTheRest) {
  const std::string file = fixture_public_key();
  // Drops the comment line and keeps the key line with its newline, so cases can put a different
  // comment, or none, in front of it.
  const std::string key_line = file.substr(file.find('\n') + 1);
  const UpdateKeySettingCase cases[] = {
      {"the public-key file", base64(file), true},
      // minisign writes the key id without leading zeros: the text can be shorter.
      {"a shorter comment", base64("untrusted comment: minisign public key 2DF64\n" + key_line),
       true},
      {"with a trailing newline", base64(file) + "\n", true},
      {"the plain text instead of its Base64", file, false},
      {"no comment line", base64(key_line), false},
      {"a key that is not Ed25519",
       base64("untrusted comment: x\n" + base64(std::string(42, 'A')) + "\n"), false},
      {"garbage", "not a key at all", false},
  };
  for (const auto& c : cases) {
    ::setenv("TOVU_UPDATE_PUBKEY", c.setting.c_str(), 1);
    if (c.accepted) {
      EXPECT_NO_THROW(tovu::update_pubkey()) << c.name;
    } else {
      EXPECT_THROW(tovu::update_pubkey(), std::runtime_error) << c.name;
    }
  }
  ::unsetenv("TOVU_UPDATE_PUBKEY");
  // With the variable unset, update_pubkey falls back to the built-in key and must not throw.
  EXPECT_NO_THROW(tovu::update_pubkey()) << "the built-in key";
}

}  // namespace
