// The compiled-in default window icon: the right size, the emblem's shape (opaque inside,
// rounded see-through corners), and the very pixels of the bundle icon it is made from.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "default_window_icon.hpp"

namespace {

// Every index below is taken against this side length, so the pixel arithmetic follows the
// header's size constant.
constexpr std::size_t SIZE = quorvane::DEFAULT_WINDOW_ICON_SIZE;

std::span<const std::uint8_t> icon() { return quorvane::DEFAULT_WINDOW_ICON_RGBA; }

// Pixels run row by row, four bytes each with alpha last; the centre pixel (16, 16) reads byte (16
// × 32 + 16) × 4 + 3 = 2115.
std::uint8_t alpha_at(std::size_t x, std::size_t y) { return icon()[(y * SIZE + x) * 4 + 3]; }

TEST(DefaultWindowIcon, HoldsThirtyTwoSquarePixelsOfFourBytes) {
  EXPECT_EQ(quorvane::DEFAULT_WINDOW_ICON_SIZE, 32u);
  // 32 × 32 pixels of four bytes each gives 4096.
  EXPECT_EQ(icon().size(), 4096u);
}

TEST(DefaultWindowIcon, IsOpaqueInsideWithSeeThroughCorners) {
  EXPECT_EQ(alpha_at(SIZE / 2, SIZE / 2), 255);
  const std::array<std::array<std::size_t, 2>, 4> corners{
      {{0, 0}, {SIZE - 1, 0}, {0, SIZE - 1}, {SIZE - 1, SIZE - 1}}};
  for (const auto& [x, y] : corners) {
    // A corner only has to be below full opacity, so a softly faded rounded edge passes as well as
    // a fully clear one.
    EXPECT_LT(alpha_at(x, y), 255) << "corner " << x << ',' << y;
  }
}

TEST(DefaultWindowIcon, EqualsTheDecodedBundleIcon) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, QUORVANE_WINDOW_ICON_PNG), 0) << image.message;
  ASSERT_EQ(image.width, SIZE);
  ASSERT_EQ(image.height, SIZE);
  image.format = PNG_FORMAT_RGBA;
  // The size is taken after the format is set to RGBA, so the buffer holds four bytes for each
  // pixel.
  std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for tightly packed rows, matching the layout of the compiled-in
  // array.
  ASSERT_NE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr), 0) << image.message;

  ASSERT_EQ(decoded.size(), icon().size());
  // The offset of the first differing byte, or the full length when every byte matches, so a
  // failure reports where the two images part.
  const auto same = std::ranges::mismatch(icon(), decoded).in1 - icon().begin();
  EXPECT_EQ(same, std::ssize(icon())) << "the pixels differ from byte " << same << " on";
}

}  // namespace
