/*
 * Checks the built-in asset table from built_in_assets_data.hpp: its stored paths, exact-path
 * lookup, the handle make_built_in_assets returns, the script hash it reports, and the form of
 * each stored entry. Entries are stored as Brotli streams and get returns their decoded bytes, so
 * the last test decodes every stream here and compares the two.
 */
#include <brotli/decode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "built_in_assets_data.hpp"

namespace {

using quorvane::BUILT_IN_ASSETS;

// The sliding-window size a Brotli stream declares in its first bits (RFC 7932, 9.1);
// 0 for the large-window extension, which is not RFC 7932.
int declared_window_bits(std::span<const std::uint8_t> stream) {
  // Bits are counted from the least significant bit of the first byte, the order in which Brotli
  // packs its header.
  auto bit = [&](std::size_t index) { return (stream[index / 8] >> (index % 8)) & 1; };
  auto bits = [&](std::size_t first, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= bit(first + i) << i;
    return value;
  };
  if (bit(0) == 0) return 16;
  // For example, a first bit of 1 followed by n = 5 gives 17 + 5 = 22, the window the tests
  // expect.
  if (int n = bits(1, 3); n != 0) return 17 + n;
  int m = bits(4, 3);
  if (m == 1) return 0;
  // An m of 0 means 17 bits; the other values give 8 + m, from 10 to 15.
  return m == 0 ? 17 : 8 + m;
}

struct Decoded {
  BrotliDecoderResult result;
  std::size_t input_left;
  std::vector<std::uint8_t> bytes;
};

// Decodes the stream as far as it goes, in small steps, so that a stream that ends early or
// carries bytes after its end shows.
Decoded decode_stream(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  Decoded decoded{BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT, 0, {}};
  // Decoding stops on success, on an error, or when the decoder needs more input than the stream
  // holds, which is how a truncated stream shows.
  while (decoded.result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t chunk[256];
    std::uint8_t* next_out = chunk;
    std::size_t available_out = sizeof chunk;
    decoded.result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                                   &next_out, nullptr);
    decoded.bytes.insert(decoded.bytes.end(), chunk, next_out);
  }
  // Input left over after success means bytes followed the end of the stream.
  decoded.input_left = available_in;
  BrotliDecoderDestroyInstance(state);
  return decoded;
}

std::string script_hash(const std::vector<std::uint8_t>& script) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, script.data(), static_cast<gssize>(script.size()));
  guint8 digest[32];
  gsize digest_size = sizeof digest;
  g_checksum_get_digest(checksum, digest, &digest_size);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, digest_size);
  // The digest is written in the quoted 'sha256-...' form used by Content Security Policy hash
  // sources.
  std::string hash = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return hash;
}

std::vector<std::string> stored_paths() {
  std::vector<std::string> paths;
  BUILT_IN_ASSETS.iterate(
      [&](std::string_view path, std::span<const std::uint8_t>) { paths.emplace_back(path); });
  return paths;
}

TEST(BuiltInAssets, HoldsTheStartPageFilesUnderTheirPaths) {
  EXPECT_EQ(stored_paths(),
            (std::vector<std::string>{"/assets/hostkit.svg", "/assets/javascript.svg",
                                      "/index.html", "/main.js", "/styles.css"}));
}

TEST(BuiltInAssets, TheInterfaceHandleIsTheStaticTable) {
  auto assets = quorvane::make_built_in_assets();
  EXPECT_EQ(assets.get(), &BUILT_IN_ASSETS);
  // A use count of zero shows the handle shares no ownership, so releasing it never frees the
  // static table.
  EXPECT_EQ(assets.use_count(), 0);
  EXPECT_EQ(assets->get("/main.js"), BUILT_IN_ASSETS.get("/main.js"));
}

TEST(BuiltInAssets, TheGlobalHashIsTheHashOfTheDecodedScript) {
  auto script = BUILT_IN_ASSETS.get("/main.js");
  ASSERT_TRUE(script.has_value());
  ASSERT_FALSE(script->empty());
  auto hashes = BUILT_IN_ASSETS.hashes();
  ASSERT_EQ(hashes.global, std::vector<std::string>{script_hash(*script)});
  // 53 characters: 8 for the opening quote and sha256-, 44 for the base64 of the 32-byte digest,
  // and 1 for the closing quote.
  EXPECT_EQ(hashes.global.front().size(), 53u);
  EXPECT_TRUE(hashes.per_page.empty());
}

TEST(BuiltInAssets, GetAnswersOnlyAnExactPath) {
  for (std::string_view path : {"/index.htm", "index.html", "/INDEX.HTML", "/index.html/",
                                "//index.html", "/assets", "/assets/", "", "/"}) {
    EXPECT_FALSE(BUILT_IN_ASSETS.get(path).has_value()) << path;
  }
  auto page = BUILT_IN_ASSETS.get("/index.html");
  ASSERT_TRUE(page.has_value());
  std::string_view text(reinterpret_cast<const char*>(page->data()), page->size());
  EXPECT_TRUE(text.starts_with("<!doctype html>")) << text;
}

TEST(BuiltInAssets, EveryEntryIsOneCompleteBrotliStreamWithA22BitWindow) {
  BUILT_IN_ASSETS.iterate([](std::string_view path, std::span<const std::uint8_t> stored) {
    SCOPED_TRACE(path);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(declared_window_bits(stored), 22);
    auto decoded = decode_stream(stored);
    EXPECT_EQ(decoded.result, BROTLI_DECODER_RESULT_SUCCESS);
    EXPECT_EQ(decoded.input_left, 0u);
    // get returns the decompressed bytes, not the stored stream.
    EXPECT_EQ(BUILT_IN_ASSETS.get(path), decoded.bytes);
  });
}

}  // namespace
