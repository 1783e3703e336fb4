#include "hostkit/positioner.hpp"

#include <cstdint>
#include <utility>

namespace hostkit {
namespace {

// Each half is taken on its own, so odd sizes round differently from halving the difference.
PhysicalPosition centre_on(const Monitor& monitor, PhysicalSize outer) {
  auto half = [](std::uint32_t length) { return static_cast<std::int32_t>(length) / 2; };
  return {monitor.position.x + half(monitor.size.width) - half(outer.width),
          monitor.position.y + half(monitor.size.height) - half(outer.height)};
}

}  // namespace

Result<void> place_window(const AppWindow& window, WindowPlacement placement) {
  switch (placement) {
    case WindowPlacement::center: {
      auto monitor = monitor_of_window(window);
      if (!monitor) return std::unexpected(monitor.error());
      auto outer = window_outer_size(window);
      if (!outer) return std::unexpected(outer.error());
      return set_window_position(window, centre_on(*monitor, *outer));
    }
  }
  std::unreachable();
}

}  // namespace hostkit
