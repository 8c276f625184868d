#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovu::shell {

// One file of the web client's build output, stored Brotli-compressed inside the executable.
struct AssetEntry {
  std::string_view path;  // relative to the build output, with a leading "/"
  std::uint64_t offset;   // start of the compressed bytes in the blob
  std::uint64_t size;     // length of the compressed bytes
};

// Read-only view over the embedded assets. Entries are sorted by path so that lookup is a
// binary search; nothing is copied or decompressed until a file is served.
class AssetMap {
 public:
  AssetMap(std::span<const AssetEntry> entries, std::span<const unsigned char> blob,
           std::span<const std::string_view> script_hashes)
      : entries_(entries), blob_(blob), script_hashes_(script_hashes) {}

  const AssetEntry* find(std::string_view path) const;
  std::span<const unsigned char> compressed(const AssetEntry& entry) const;
  // The file's original bytes, or nothing when the stored data is not valid Brotli.
  std::optional<std::string> decompress(const AssetEntry& entry) const;

  std::span<const AssetEntry> entries() const { return entries_; }
  // One "'sha256-<base64>'" source per script file, for a content security policy.
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

 private:
  std::span<const AssetEntry> entries_;
  std::span<const unsigned char> blob_;
  std::span<const std::string_view> script_hashes_;
};

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed);

// The map generated at build time from the web client's build output.
const AssetMap& embedded_asset_map();

}  // namespace tovu::shell
