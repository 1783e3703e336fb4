// The seam for images that pages make: decoding their PNG and ICO bytes, and the folder of
// the application's own resources, the only one pages may read images from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "hostkit/error.hpp"
#include "hostkit/tray.hpp"

namespace hostkit::backend {

// Bounds on the declared size of an image, checked before any pixel is decoded.
struct ImageLimits {
  std::uint32_t max_side = 0;
  std::uint64_t max_pixels = 0;
};

// Decodes PNG or ICO bytes to RGBA pixels; anything else, a truncated image and one whose
// declared size passes the limits are errors. Safe from any thread.
Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes, const ImageLimits& limits);

// The folder of the application's own resources; empty when it has none. Safe from any
// thread.
std::filesystem::path resource_dir(std::string_view identifier);

}  // namespace hostkit::backend
