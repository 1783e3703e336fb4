// The framework command group "image": RGBA images a page makes from pixels, from PNG or ICO
// bytes, or from a file of the application's own resources. Decoding and file reading run
// on a worker, so a large image never holds up the loop; the declared size is bounded
// before any pixel is decoded.
#include <fmt/format.h>

#include "core/commands/command_groups.hpp"
#include "core/images.hpp"
#include "core/resource_files.hpp"
#include "hostkit/app.hpp"
#include "hostkit/task.hpp"
#include "seam/events.hpp"
#include "seam/images.hpp"

namespace hostkit::core {
namespace {

using nlohmann::json;

// Sides may reach 16384, but the total is capped at 16777216 pixels. So 4096x4096 fits exactly,
// while 16384x16384 passes the side check and fails the pixel check.
constexpr backend::ImageLimits LIMITS{.max_side = 16384, .max_pixels = 16 * 1024 * 1024};

// A list of byte values; linear in its length, and a clear error at the first bad member.
std::expected<std::vector<std::uint8_t>, std::string> byte_list(const json& value,
                                                                std::string_view key) {
  // Anything other than a JSON array is refused, before any member is read.
  if (!value.is_array()) return std::unexpected(fmt::format("key {} must be a list of bytes", key));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const json& member : value) {
    // Floats such as 1.5, negatives and values above 255 all fail, and the error names only the
    // key, not the position.
    if (!member.is_number_integer() || member.get<std::int64_t>() < 0 ||
        member.get<std::int64_t>() > 255) {
      return std::unexpected(fmt::format("key {} must hold whole numbers from 0 to 255", key));
    }
    bytes.push_back(static_cast<std::uint8_t>(member.get<std::int64_t>()));
  }
  return bytes;
}

std::expected<std::uint32_t, std::string> side_arg(const CommandPayload& args,
                                                   std::string_view key) {
  auto side = whole_number_arg(args, key);
  if (!side) return std::unexpected(side.error());
  // Zero and sides above max_side are refused, which keeps the later 32-bit cast lossless.
  if (*side == 0 || *side > LIMITS.max_side) {
    return std::unexpected(fmt::format("{} must be from 1 to {}", key, LIMITS.max_side));
  }
  return static_cast<std::uint32_t>(*side);
}

// The image becomes a resource of the given view, and the page receives the id that add returns.
json image_answer(AppState& app, backend::WindowId view, RgbaImage image) {
  return json(page_resources(app).add(view, std::make_shared<ImageResource>(std::move(image))));
}

CommandAnswer new_image(const PluginCommandCall& call) {
  auto width = side_arg(call.args, "width");
  if (!width) return std::unexpected(width.error());
  auto height = side_arg(call.args, "height");
  if (!height) return std::unexpected(height.error());
  // The product is taken in 64 bits. For example, 5000x4000 = 20000000 exceeds 16777216 and is
  // refused, though each side is within range.
  if (std::uint64_t{*width} * *height > LIMITS.max_pixels) {
    return std::unexpected(fmt::format("an image may have at most {} pixels", LIMITS.max_pixels));
  }
  auto member = member_arg(call.args, "rgba");
  if (!member) return std::unexpected(member.error());
  const json& rgba = **member;
  // A 2x3 image needs 2*3*4 = 24 values, in RGBA order per pixel.
  std::uint64_t expected = std::uint64_t{*width} * *height * 4;
  // The count is checked before the members are read.
  if (!rgba.is_array() || rgba.size() != expected) {
    // When rgba is not a list at all, the message reports its size as 0.
    return std::unexpected(fmt::format("rgba must hold width x height x 4 = {} bytes, not {}",
                                       expected, rgba.is_array() ? rgba.size() : 0));
  }
  auto bytes = byte_list(rgba, "rgba");
  if (!bytes) return std::unexpected(bytes.error());
  return image_answer(*call.app.state(), calling_view(call),
                      RgbaImage{*width, *height, *std::move(bytes)});
}

// Reads and decodes on a worker; the image joins the page's resources on the loop, unless
// the page's document went meanwhile.
void decode_on_worker(const PluginCommandCall& call,
                      std::function<std::expected<std::vector<std::uint8_t>, std::string>()> read) {
  // The app pointer is shared into the task so the state outlives the call while the worker runs.
  std::shared_ptr<AppState> app = call.app.state();
  backend::WindowId view = calling_view(call);
  // The view's current document number is recorded now and compared again once decoding ends.
  std::uint64_t document = page_resources(*app).document_of(view);
  // The task is detached; its only output is the reply it sends from the loop.
  detach_task(spawn_task([app, view, document, reply = call.reply, read = std::move(read)] {
    auto bytes = read();
    Result<RgbaImage> image =
        bytes ? backend::decode_image(*bytes, LIMITS) : platform_error(bytes.error());
    // Page resources are touched only back on the loop; the worker thread only reads and decodes.
    backend::post_to_loop([app, view, document, reply, image = std::move(image)]() mutable {
      if (!image) return reply.send(std::unexpected(image.error().text));
      // If the view's document changed or its window is gone, the decoded image is dropped and the
      // caller gets an error instead.
      if (page_resources(*app).document_of(view) != document || !window_by_id(*app, view)) {
        return reply.send(
            std::unexpected(std::string("the page that asked for the image is gone")));
      }
      reply.send(image_answer(*app, view, *std::move(image)));
    });
  }));
}

// The call owns its payload and is done with it here, so raw bytes move on to the worker.
bool from_bytes(PluginCommandCall& call) {
  std::vector<std::uint8_t> bytes;
  // A raw binary payload is moved out as is; otherwise the JSON "bytes" list is checked member by
  // member.
  if (auto* raw = std::get_if<std::vector<std::uint8_t>>(&call.args)) {
    bytes = std::move(*raw);
  } else {
    auto list = member_arg(call.args, "bytes");
    // A missing "bytes" key carries member_arg's own error forward.
    auto read = list ? byte_list(**list, "bytes") : std::unexpected(list.error());
    if (!read) {
      call.reply.send(std::unexpected(read.error()));
      // True even on failure, because a reply has already been sent.
      return true;
    }
    bytes = *std::move(read);
  }
  // The mutable lambda moves the bytes out, so it yields them only once, which is all
  // decode_on_worker needs.
  decode_on_worker(call, [bytes = std::move(bytes)]() mutable { return std::move(bytes); });
  return true;
}

bool from_path(const PluginCommandCall& call) {
  auto path = text_arg(call.args, "path");
  if (!path) {
    call.reply.send(std::unexpected(path.error()));
    return true;
  }
  // The resource folder comes from the application's identifier. The path and a byte cap of
  // backend::MAX_CALL_BYTES are handed to read_file_inside on the worker.
  std::filesystem::path folder = backend::resource_dir(app_settings(call.app).identifier);
  decode_on_worker(call, [folder, path = *path] {
    return read_file_inside(folder, path, backend::MAX_CALL_BYTES);
  });
  return true;
}

// "size" answers {width, height}; the only other command routed here, "rgba", answers the flat
// byte list.
CommandAnswer query(const PluginCommandCall& call) {
  auto image = resource_arg<ImageResource>(call);
  if (!image) return std::unexpected(image.error());
  const RgbaImage& pixels = (*image)->image;
  if (call.command == "size") return json{{"width", pixels.width}, {"height", pixels.height}};
  return json(pixels.rgba);
}

}  // namespace

// An absent number yields no image; otherwise the id is looked up among the calling view's
// resources and the pixels are copied out. Errors are prefixed with the key, for example "icon:
// ...".
std::expected<std::optional<RgbaImage>, std::string> optional_image(const PluginCommandCall& call,
                                                                    const json& object,
                                                                    std::string_view key) {
  auto rid = optional_whole_number(object, key);
  if (!rid) return std::unexpected(rid.error());
  if (!*rid) return std::nullopt;
  auto image = page_resources(*call.app.state()).find_as<ImageResource>(calling_view(call), **rid);
  if (!image) return std::unexpected(fmt::format("{}: {}", key, image.error()));
  return (*image)->image;
}

AppPlugin image_command_group() {
  return AppPlugin{
      .name = "image",
      .on_command =
          [](PluginCommandCall& call) {
            // These two send their own reply, possibly later from the worker, so they return
            // directly instead of falling through to the send below.
            if (call.command == "from_bytes") return from_bytes(call);
            if (call.command == "from_path") return from_path(call);
            if (call.command == "new") {
              call.reply.send(new_image(call));
            } else if (call.command == "rgba" || call.command == "size") {
              call.reply.send(query(call));
            } else {
              return false;
            }
            return true;
          },
  };
}

}  // namespace hostkit::core
