/*
 * Checks the minisign verifier and the public-key parser against fixture files read from disk.
 * Small helpers read a fixture, rewrite one line of a signature file, or decode, patch and
 * re-encode the bytes of the signature line. Each parameterized case builds its signature and
 * package lazily, and the single TEST_P verifies them with the signer's key. A case with a null
 * error must verify; any other case must be refused with a reason that starts with "signature" and
 * contains the case's text. A separate test checks that the key parser accepts the key text or its
 * base64 and refuses other input.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base64.h"
#include "plugins/minisign_verifier.h"

// Fixtures made by the real `minisign` tool (0.11): two key pairs ("signer", "other"), a package
// and its signatures: "ED" (pre-hashed, the default), "Ed" (legacy, -l), and one by "other".
namespace {

namespace fs = std::filesystem;
using tovu::plugins::parse_minisign_public_key;
using tovu::plugins::verify_minisign;
using tovu::testing::base64;

// Reads in binary so bytes pass through unchanged. A missing file gives an empty string and a
// non-fatal failure naming the fixture, so the test goes on and fails at its own checks.
std::string fixture(const std::string& name) {
  std::ifstream in(fs::path(TOVU_TEST_FIXTURES) / "minisign" / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

// The buffer GLib returns is copied into a string sized by the returned length, which keeps
// embedded zero bytes, and is then released with g_free.
std::string unbase64(const std::string& text) {
  gsize length = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(decoded), length);
  g_free(decoded);
  return out;
}

// Rewrites line `index` (0-based) of a signature file.
std::string with_line(const std::string& file, int index,
                      const std::function<std::string(std::string)>& change) {
  std::istringstream in(file);
  std::string line;
  std::string out;
  // Every line is written back with a trailing newline, the last one included, so a file that
  // lacked a final newline gains one.
  for (int i = 0; std::getline(in, line); ++i) {
    out += (i == index ? change(line) : line) + "\n";
  }
  return out;
}

// The signature line decoded: "Ed"/"ED", 8-byte key id, 64-byte signature.
std::string with_signature_bytes(const std::string& file,
                                 const std::function<void(std::string&)>& change) {
  // Index 1 is the second line, the base64 signature line; index 0 is the untrusted comment.
  return with_line(file, 1, [&](std::string line) {
    std::string raw = unbase64(line);
    change(raw);
    return base64(raw);
  });
}

std::string key_id_of(const std::string& signature_file) {
  std::istringstream in(signature_file);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  // Skips the 2-byte algorithm tag and keeps the next 8 bytes, the key id: bytes 2 to 9 of the 74
  // decoded bytes (2 + 8 + 64).
  return unbase64(line).substr(2, 8);
}

struct Case {
  const char* name;
  std::function<std::string()> signature;
  std::function<std::string()> data;
  const char* error;  // nullptr: verifies; else a part of the reason
};

class MinisignVerifierTest : public ::testing::TestWithParam<Case> {};

TEST_P(MinisignVerifierTest, VerifiesOnlyTheSignersUntamperedPackage) {
  const auto key = parse_minisign_public_key(fixture("signer.pub"));
  ASSERT_TRUE(key);
  const auto& c = GetParam();
  // The case's lambdas run here, so fixtures are read only when each case runs.
  const auto why = verify_minisign(c.data(), c.signature(), *key);
  if (c.error == nullptr) {
    // The streamed *why is evaluated only when the expectation fails, that is, when a reason is
    // present.
    EXPECT_FALSE(why) << *why;
  } else {
    ASSERT_TRUE(why);
    // Every refusal reason must start with "signature" and must also contain the case's own text.
    EXPECT_TRUE(why->starts_with("signature")) << *why;
    EXPECT_NE(why->find(c.error), std::string::npos) << *why;
  }
}

const auto package = [] { return fixture("package.bin"); };
const auto changed_package = [] {
  std::string data = fixture("package.bin");
  // Flips the low bit of the fourth byte, so the package must be at least four bytes long.
  data[3] ^= 0x01;
  return data;
};

INSTANTIATE_TEST_SUITE_P(
    Signatures, MinisignVerifierTest,
    ::testing::Values(
        Case{"prehashed", [] { return fixture("package.bin.ED.minisig"); }, package, nullptr},
        Case{"legacy", [] { return fixture("package.bin.Ed.minisig"); }, package, nullptr},
        Case{"base64_of_the_file", [] { return base64(fixture("package.bin.ED.minisig")); },
             package, nullptr},
        Case{"another_key", [] { return fixture("package.bin.other.minisig"); }, package,
             "another key"},
        Case{"another_key_claiming_the_signers_id",
             [] {
               // Splices the signer's key id into a signature made by the other key, so the key-id
               // check passes and only the signature check can refuse it.
               const std::string id = key_id_of(fixture("package.bin.ED.minisig"));
               return with_signature_bytes(fixture("package.bin.other.minisig"),
                                           [&](std::string& raw) { raw.replace(2, 8, id); });
             },
             package, "does not match its signature"},
        Case{"changed_byte_prehashed", [] { return fixture("package.bin.ED.minisig"); },
             changed_package, "does not match its signature"},
        Case{"changed_byte_legacy", [] { return fixture("package.bin.Ed.minisig"); },
             changed_package, "does not match its signature"},
        Case{"appended_byte", [] { return fixture("package.bin.ED.minisig"); },
             [] { return fixture("package.bin") + "x"; }, "does not match its signature"},
        Case{"changed_trusted_comment",
             [] {
               // Index 2 is the trusted comment line. Appending text to it must be refused with a
               // reason that mentions the trusted comment.
               return with_line(fixture("package.bin.ED.minisig"), 2,
                                [](std::string line) { return line + " admin"; });
             },
             package, "trusted comment"},
        Case{"wrong_key_id",
             [] {
               // Byte 5 lies inside the key id (bytes 2 to 9), so flipping its 0x20 bit leaves an
               // id that no longer names the signer's key.
               return with_signature_bytes(fixture("package.bin.ED.minisig"),
                                           [](std::string& raw) { raw[5] ^= 0x20; });
             },
             package, "another key"},
        Case{"prehashed_flag_on_a_legacy_signature",
             [] {
               // Turns the legacy "Ed" tag into "ED", so a legacy signature is checked as
               // pre-hashed. This must fail the signature check rather than be refused as an
               // unknown format.
               return with_signature_bytes(fixture("package.bin.Ed.minisig"),
                                           [](std::string& raw) { raw[1] = 'D'; });
             },
             package, "does not match its signature"},
        Case{"missing_global_signature",
             [] {
               const std::string file = fixture("package.bin.ED.minisig");
               // The search starts at size - 2 to step over the final newline. It finds the
               // newline that ends the next-to-last line and keeps everything up to it, dropping
               // the last line, the global signature.
               return file.substr(0, file.rfind('\n', file.size() - 2) + 1);
             },
             package, "malformed"},
        Case{"not_a_signature", [] { return std::string("hello"); }, package,
             "not a minisign signature"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MinisignPublicKeyTest, ReadsTheKeyTextOrItsBase64AndRejectsOtherText) {
  const std::string text = fixture("signer.pub");
  const auto plain = parse_minisign_public_key(text);
  const auto encoded = parse_minisign_public_key(base64(text));
  ASSERT_TRUE(plain);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(plain->key, encoded->key);
  EXPECT_EQ(plain->key_id, encoded->key_id);
  // The key id in the file is the one its signatures carry.
  EXPECT_EQ(std::string(plain->key_id.begin(), plain->key_id.end()),
            key_id_of(fixture("package.bin.ED.minisig")));
  // The other key must parse as well, since it is dereferenced unchecked, and its key bytes must
  // differ from the signer's.
  EXPECT_NE(plain->key, parse_minisign_public_key(fixture("other.pub"))->key);

  // Refused inputs: empty text, a comment line with no key, the base64 of text that is not a key,
  // a signature file, and the key file with four characters cut from its key line.
  for (const std::string& bad :
       {std::string(), std::string("untrusted comment: x\n"), base64("not a key"),
        fixture("package.bin.ED.minisig"),
        with_line(text, 1, [](std::string line) { return line.substr(0, line.size() - 4); })}) {
    EXPECT_FALSE(parse_minisign_public_key(bad)) << bad;
  }
}

}  // namespace
