// The pixels of the default window icon, decoded from icons/32x32.png when the program is built
// (cmake/icons.cmake): rows from the top, four bytes a pixel (red, green, blue, alpha), straight
// alpha.
#pragma once

#include <cstdint>

namespace quorvane {

inline constexpr std::uint32_t DEFAULT_WINDOW_ICON_SIZE = 32;
extern const std::uint8_t DEFAULT_WINDOW_ICON_RGBA[4096];

}  // namespace quorvane
