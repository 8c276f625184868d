/*
 * Looks up and unpacks the Brotli-compressed files embedded in the executable: find
 * binary-searches the path-sorted entries, compressed slices the shared blob by an entry's offset
 * and size, and decompress streams that slice through the decoder.
 */
#include "shell/asset_map.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tovu::shell {

const AssetEntry* AssetMap::find(std::string_view path) const {
  // lower_bound is only correct while entries_ are sorted by path in plain byte order; an absent
  // path lands on its insertion point, which the equality check then rejects.
  const auto it =
      std::lower_bound(entries_.begin(), entries_.end(), path,
                       [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == entries_.end() || it->path != path) {
    return nullptr;
  }
  return &*it;
}

std::span<const unsigned char> AssetMap::compressed(const AssetEntry& entry) const {
  return blob_.subspan(entry.offset, entry.size);
}

std::optional<std::string> AssetMap::decompress(const AssetEntry& entry) const {
  return brotli_decompress(compressed(entry));
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  // The deleter frees the decoder on every return, including the failures inside the loop.
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) {
    return std::nullopt;
  }
  std::string out;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  for (;;) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Each pass appends whatever the 64 KiB chunk received; a larger file just takes more passes
    // through NEEDS_MORE_OUTPUT.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes after a complete stream mean the entry is corrupt.
        return available_in == 0 ? std::optional<std::string>(std::move(out)) : std::nullopt;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      // All input was consumed before the stream ended, so the stored data is truncated.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace tovu::shell
