/*
 * Tests the asset lookup and the embedded asset map, first on small Brotli-packed fixture maps.
 * These cover content types by extension, percent decoding, the order in which request paths fall
 * back, and decompression failures. The embedded checks walk the client's dist directory and prove
 * that every file is present byte for byte and reachable by its plain and fully escaped paths.
 * They also check that app routes fall back to the entry page and that the map's script hashes
 * match SHA-256 digests computed here with libsodium.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/asset_lookup.h"
#include "shell/asset_map.h"
#include "shell/content_types.h"

namespace fs = std::filesystem;
using tovu::shell::AssetEntry;
using tovu::shell::AssetMap;
using tovu::shell::content_type_for;
using tovu::shell::embedded_asset_map;
using tovu::shell::percent_decode;
using tovu::shell::resolve_asset;

namespace {

std::string read_file(const fs::path& path) {
  // Binary mode, so the bytes compare exactly with the decompressed asset.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every byte outside the unreserved set (and "/") escaped, as a browser may send it.
std::string percent_encode_all(std::string_view path) {
  std::string out;
  // Unsigned char, so bytes above 0x7F format as two hex digits: 0xC3 gives "%C3" rather than a
  // sign-extended value.
  for (const unsigned char c : path) {
    if (c == '/') {
      out += '/';
    } else {
      char buf[4];
      // Even letters are escaped, so "/a.js" becomes "/%61%2E%6A%73"; four bytes hold the three
      // characters and the terminator.
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string compress(std::string_view data) {
  // Starting from Brotli's worst-case bound means the output always fits; size goes in as the
  // capacity and comes back as the bytes written, which resize then keeps.
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  std::size_t size = out.size();
  // Quality 5 with the default window; the tests only need data the map can decompress.
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small map built in the test, for lookup-order cases that a client build may not contain.
class FixtureMap {
 public:
  explicit FixtureMap(std::vector<std::string> paths) : paths_(std::move(paths)) {
    // Entries are laid out in sorted path order, the same order the embedded map is checked to
    // keep.
    std::sort(paths_.begin(), paths_.end());
    for (const auto& path : paths_) {
      // Each file's text names its own path, so a test can tell which entry was really served.
      const std::string packed = compress("content of " + path);
      // The offset is the blob's length before appending, so entries sit back to back: the first
      // at 0, the next at the first one's packed size.
      entries_.push_back({path, blob_.size(), packed.size()});
      blob_ += packed;
    }
  }
  AssetMap map() const {
    return AssetMap(entries_, {reinterpret_cast<const unsigned char*>(blob_.data()), blob_.size()},
                    {});
  }

 private:
  std::vector<std::string> paths_;
  std::vector<AssetEntry> entries_;
  std::string blob_;
};

}  // namespace

// Extension matching ignores case ("INDEX.CSS"), the well-known association file without an
// extension is JSON, and a dot in a directory name does not count as an extension.
TEST(ContentTypes, FollowTheExtension) {
  const struct {
    std::string_view path;
    std::string_view type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-abc.js", "text/javascript"},
      {"/assets/worker.mjs", "text/javascript"},
      {"/assets/INDEX.CSS", "text/css"},
      {"/locales/en/translation.json", "application/json"},
      {"/fonts/Inter.woff2", "font/woff2"},
      {"/fonts/Inter.woff", "font/woff"},
      {"/fonts/Inter.ttf", "font/ttf"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/icon.png", "image/png"},
      {"/SFX/notify.m4a", "audio/mp4"},
      {"/SFX/notify.mp3", "audio/mpeg"},
      {"/.well-known/apple-app-site-association", "application/json"},
      {"/LICENSE", "application/octet-stream"},
      {"/archive.unknownext", "application/octet-stream"},
      {"/dir.with.dots/file", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  }
}

// Only complete two-digit escapes decode, including "%2f" to '/'; a lone '%', non-hex digits and a
// cut-off escape stay as written.
TEST(PercentDecode, DecodesEscapesAndKeepsMalformedOnes) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"/plain/path.js", "/plain/path.js"},
      {"/logo%20mark.svg", "/logo mark.svg"},
      {"/caf%C3%A9.png", "/caf\xC3\xA9.png"},
      {"/a%2fb", "/a/b"},
      {"/100%", "/100%"},
      {"/bad%zzescape", "/bad%zzescape"},
      {"/short%4", "/short%4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
  }
}

// "/about" has no exact entry and becomes "/about.html", and "/docs" becomes "/docs/index.html". A
// path without a leading slash, or with an escape, is normalised first. Anything still missing,
// such as an app route or an escaped "../" path, gets the entry page.
TEST(ServingLookup, TriesPathThenHtmlThenIndexThenEntryPage) {
  const FixtureMap fixture({"/index.html", "/about.html", "/docs/index.html", "/docs/guide.html",
                            "/assets/app.js", "/assets/logo mark.svg"});
  const AssetMap map = fixture.map();
  const struct {
    std::string_view request;
    std::string_view served;
    std::string_view type;
  } cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"assets/app.js", "/assets/app.js", "text/javascript"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/docs/guide", "/docs/guide.html", "text/html"},
      {"/assets/logo%20mark.svg", "/assets/logo mark.svg", "image/svg+xml"},
      {"/c/42/messages", "/index.html", "text/html"},
      {"/assets/missing.js", "/index.html", "text/html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_asset(map, c.request);
    ASSERT_NE(resolved.entry, nullptr) << c.request;
    EXPECT_EQ(resolved.entry->path, c.served) << c.request;
    EXPECT_EQ(resolved.content_type, c.type) << c.request;
    // Decompressing the served entry proves that its offset and size point at its own bytes.
    EXPECT_EQ(map.decompress(*resolved.entry), "content of " + std::string(c.served));
  }
}

// Without "/index.html" the fallbacks have nothing to give while exact paths still resolve; serve
// turns such a null into its "no entry page" error.
TEST(ServingLookup, MapWithoutEntryPageServesNothingForUnknownPaths) {
  const FixtureMap fixture({"/assets/app.js"});
  const AssetMap map = fixture.map();
  EXPECT_EQ(resolve_asset(map, "/").entry, nullptr);
  EXPECT_EQ(resolve_asset(map, "/route").entry, nullptr);
  EXPECT_NE(resolve_asset(map, "/assets/app.js").entry, nullptr);
}

// Data that is not Brotli, and a stream cut two bytes short, both yield an empty optional rather
// than partial text.
TEST(AssetMap, CorruptDataDoesNotDecompress) {
  const std::string junk = "not brotli at all";
  const AssetEntry entry{"/x.js", 0, junk.size()};
  const AssetMap map({&entry, 1},
                     {reinterpret_cast<const unsigned char*>(junk.data()), junk.size()}, {});
  EXPECT_FALSE(map.decompress(entry).has_value());
  const std::string packed = compress("whole file");
  const AssetEntry truncated{"/x.js", 0, packed.size() - 2};
  const AssetMap cut({&truncated, 1},
                     {reinterpret_cast<const unsigned char*>(packed.data()), packed.size()}, {});
  EXPECT_FALSE(cut.decompress(truncated).has_value());
}

// The map compiled into this test is the one the host serves, generated from TOVU_CLIENT_DIST.
class EmbeddedMap : public ::testing::Test {
 protected:
  const AssetMap& map = embedded_asset_map();
  // The directory comes from the TOVU_TEST_CLIENT_DIST definition, so the checks compare the map
  // against the files on disk.
  const fs::path dist = TOVU_TEST_CLIENT_DIST;
};

TEST_F(EmbeddedMap, HoldsEveryFileOfTheClientBuildByteForByte) {
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) {
      continue;
    }
    ++files;
    const std::string key = "/" + fs::relative(item.path(), dist).generic_string();
    const AssetEntry* entry = map.find(key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(map.decompress(*entry), read_file(item.path())) << key;
  }
  // Equal counts mean the map holds no entries beyond the files found; the order check matches how
  // FixtureMap lays out its entries.
  EXPECT_EQ(map.entries().size(), files);
  EXPECT_TRUE(
      std::is_sorted(map.entries().begin(), map.entries().end(),
                     [](const AssetEntry& a, const AssetEntry& b) { return a.path < b.path; }));
}

TEST_F(EmbeddedMap, ServesEveryFileUnderItsOwnAndItsEncodedPath) {
  for (const AssetEntry& entry : map.entries()) {
    // Both the plain path and the path with every byte escaped must reach the same entry and
    // content type.
    for (const std::string& request : {std::string(entry.path), percent_encode_all(entry.path)}) {
      const auto resolved = resolve_asset(map, request);
      ASSERT_NE(resolved.entry, nullptr) << request;
      EXPECT_EQ(resolved.entry->path, entry.path) << request;
      EXPECT_EQ(resolved.content_type, content_type_for(entry.path)) << request;
    }
  }
}

TEST_F(EmbeddedMap, DeepRoutesAndUnknownPathsServeTheEntryPage) {
  for (const std::string_view request :
       {"", "/", "/c/123", "/e/9/board?view=list", "/settings/profile/", "/no-such-file.js"}) {
    const auto resolved = resolve_asset(map, request);
    ASSERT_NE(resolved.entry, nullptr) << request;
    EXPECT_EQ(resolved.entry->path, "/index.html") << request;
    EXPECT_EQ(resolved.content_type, "text/html") << request;
  }
}

TEST_F(EmbeddedMap, CarriesOneSha256HashPerScript) {
  ASSERT_GE(sodium_init(), 0);
  std::vector<std::string> expected;
  for (const AssetEntry& entry : map.entries()) {
    const auto ext = fs::path(entry.path).extension();
    if (ext != ".js" && ext != ".mjs") {
      continue;
    }
    // Dereferenced directly, since the byte-for-byte test already expects every entry to
    // decompress.
    const std::string content = *map.decompress(entry);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(content.data()),
                       content.size());
    // The encoded-length macro counts the terminating NUL that sodium_bin2base64 writes.
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    // Each digest is wrapped as a quoted 'sha256-...' source, the form a Content-Security-Policy
    // script-src takes.
    expected.push_back("'sha256-" + std::string(b64) + "'");
  }
  ASSERT_FALSE(expected.empty());
  std::vector<std::string> actual(map.script_hashes().begin(), map.script_hashes().end());
  for (const auto& hash : actual) {
    // 53 = two quotes + "sha256-" (7) + 44 base64 characters for a 32-byte digest.
    EXPECT_EQ(hash.size(), 53u) << hash;
  }
  // Sorting both lists lets the map give its hashes in any order, while equality still demands
  // exactly one per script.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
}
