// Images that pages make (the command group "image"), and their use as icons of menu items
// and tray icons.
#pragma once

#include <optional>

#include "core/resources.hpp"
#include "hostkit/tray.hpp"

namespace hostkit::core {

struct ImageResource : Resource {
  static constexpr std::string_view KIND = "image";
  explicit ImageResource(RgbaImage pixels) : image(std::move(pixels)) {}
  std::string_view kind() const override { return KIND; }
  RgbaImage image;
};

// The image named by the member `key` of the object: an image id, or absent or null for none.
std::expected<std::optional<RgbaImage>, std::string> optional_image(const PluginCommandCall& call,
                                                                    const nlohmann::json& object,
                                                                    std::string_view key);

}  // namespace hostkit::core
