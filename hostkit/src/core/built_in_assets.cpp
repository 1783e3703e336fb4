/*
 * Serves assets held Brotli-compressed in the program, decompressing one in full each time it is
 * asked for, and hands out the stored bytes untouched when iterating.
 */
#include "hostkit/built_in_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <string>

#include "hostkit/fatal.hpp"

namespace hostkit {

void BuiltInAssets::setup() const {}

std::optional<std::vector<std::uint8_t>> BuiltInAssets::get(std::string_view path) const {
  auto entry = std::ranges::find(entries_, path, &BuiltInAsset::path);
  if (entry == entries_.end()) return std::nullopt;
  // The buffer is sized to the size recorded with the entry, and BrotliDecoderDecompress writes
  // back into size how much it produced, so a stream that decodes shorter or fails is caught by
  // the check below.
  std::vector<std::uint8_t> decoded(entry->decoded_size);
  std::size_t size = decoded.size();
  auto result =
      BrotliDecoderDecompress(entry->stored.size(), entry->stored.data(), &size, decoded.data());
  // The build wrote both the stream and its size; a mismatch is a broken build, not a
  // missing asset.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != decoded.size()) {
    fatal_stop("the built-in asset " + std::string(path) + " does not decode to its size");
  }
  return decoded;
}

void BuiltInAssets::iterate(
    const std::function<void(std::string_view path, std::span<const std::uint8_t> stored)>& visit)
    const {
  for (const auto& entry : entries_) visit(entry.path, entry.stored);
}

AssetHashes BuiltInAssets::hashes() const {
  return {.global = {script_hashes_.begin(), script_hashes_.end()}, .per_page = {}};
}

}  // namespace hostkit
