// Image decoding with GdkPixbuf, for both backends. Only the PNG and ICO loaders are used,
// picked by the bytes' signature, and the declared size is refused before the loader makes
// its pixel buffer, so a hostile image costs no more memory than the limits allow.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "seam/images.hpp"

namespace hostkit::backend {
namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 4> ICO_SIGNATURE{0, 0, 1, 0};
// Written in pieces, so that a refused size stops the feeding at once.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;

template <std::size_t N>
bool begins_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& start) {
  return bytes.size() >= N && std::equal(start.begin(), start.end(), bytes.begin());
}

const char* loader_type(std::span<const std::uint8_t> bytes) {
  if (begins_with(bytes, PNG_SIGNATURE)) return "png";
  if (begins_with(bytes, ICO_SIGNATURE)) return "ico";
  return nullptr;
}

struct SizeCheck {
  ImageLimits limits;
  std::optional<std::string> refused;
  // Rows the loader has decoded so far (in any order: ICO rows come from the bottom).
  std::int64_t rows_done = 0;
};

// The loaders give back a partly decoded image without an error when the bytes end early.
void on_area_updated(GdkPixbufLoader*, gint, gint, gint, gint height, gpointer data) {
  static_cast<SizeCheck*>(data)->rows_done += height;
}

// A PNG ends with its IEND chunk; a cut one does not, whatever rows it still holds.
bool png_complete(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 12> IEND{0,   0,   0,    0,    'I',  'E',
                                              'N', 'D', 0xae, 0x42, 0x60, 0x82};
  return bytes.size() >= IEND.size() &&
         std::equal(IEND.begin(), IEND.end(), bytes.end() - IEND.size());
}

std::optional<std::string> size_refusal(const ImageLimits& limits, gint width, gint height) {
  auto side = limits.max_side;
  bool too_large = width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > side ||
                   static_cast<std::uint32_t>(height) > side ||
                   std::uint64_t(width) * std::uint64_t(height) > limits.max_pixels;
  if (!too_large) return std::nullopt;
  return fmt::format(
      "the image declares {} x {} pixels; at most {} on a side and {} in all are allowed", width,
      height, side, limits.max_pixels);
}

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto& check = *static_cast<SizeCheck*>(data);
  check.refused = size_refusal(check.limits, width, height);
  // A size of zero makes the loaders stop before they allocate the pixels.
  if (check.refused) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

RgbaImage rgba_of(GdkPixbuf* pixbuf) {
  auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t row = 0; row < height; ++row) {
    const guint8* from = pixels + row * stride;
    std::uint8_t* to = image.rgba.data() + row * width * 4;
    for (std::size_t column = 0; column < width; ++column, from += channels, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = alpha ? from[3] : 0xff;
    }
  }
  return image;
}

}  // namespace

Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  const char* type = loader_type(bytes);
  if (!type) return platform_error("the bytes are neither a PNG nor an ICO image");
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
  if (!loader) {
    auto failure = platform_error(fmt::format("no {} decoder: {}", type, error->message));
    g_error_free(error);
    return failure;
  }
  SizeCheck check{limits, std::nullopt};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &check);
  g_signal_connect(loader, "area-updated", G_CALLBACK(on_area_updated), &check);
  bool written = true;
  for (std::size_t at = 0; at < bytes.size() && written && !check.refused; at += CHUNK_BYTES) {
    std::size_t length = std::min(CHUNK_BYTES, bytes.size() - at);
    written = gdk_pixbuf_loader_write(loader, bytes.data() + at, length, &error);
  }
  // Closing tells the loader that no more bytes come, which finds a truncated image.
  bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  Result<RgbaImage> result = platform_error("the image could not be decoded");
  if (check.refused) {
    result = platform_error(*check.refused);
  } else if (!written || !closed) {
    result = platform_error(fmt::format("the image could not be decoded: {}",
                                        error ? error->message : "no image in the bytes"));
  } else if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
    // A loader that skipped the size report still meets the limits.
    auto refusal =
        size_refusal(limits, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
    if (refusal) {
      result = platform_error(*refusal);
    } else if (check.rows_done < gdk_pixbuf_get_height(pixbuf) ||
               (g_str_equal(type, "png") && !png_complete(bytes))) {
      result = platform_error("the image is truncated");
    } else {
      result = rgba_of(pixbuf);
    }
  }
  if (error) g_error_free(error);
  g_object_unref(loader);
  return result;
}

}  // namespace hostkit::backend
