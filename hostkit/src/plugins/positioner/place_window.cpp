/*
 * Moves a window to one of nine spots on its monitor: a corner, the middle of an edge or the
 * centre. place_window reads the window's monitor and outer size, returning the first error either
 * query gives. alignment then turns the placement into a horizontal and a vertical Align, and
 * along computes each coordinate from the monitor's origin and length on that axis.
 */
#include "hostkit/positioner.hpp"

#include <cstdint>
#include <utility>

namespace hostkit {
namespace {

enum class Align { start, middle, end };

// One axis: the monitor's start, end or middle. The middle takes each half on its own, so
// odd sizes round differently from halving the difference.
std::int32_t along(Align align, std::int32_t start, std::uint32_t monitor, std::uint32_t window) {
  // Lengths become signed so that a window larger than its monitor gives a negative offset instead
  // of wrapping. For example, with end, start 0, monitor 1000 and window 1200, the result is -200.
  auto length = [](std::uint32_t value) { return static_cast<std::int32_t>(value); };
  switch (align) {
    case Align::start:
      return start;
    case Align::middle:
      // Example: a monitor 1920 wide at x 0 and a window 801 wide give 960 - 400 = 560, while
      // halving the difference would give 1119 / 2 = 559.
      return start + length(monitor) / 2 - length(window) / 2;
    case Align::end:
      return start + length(monitor) - length(window);
  }
  std::unreachable();
}

// The pair is horizontal first, then vertical; place_window pairs the first with x and width, the
// second with y and height.
std::pair<Align, Align> alignment(WindowPlacement placement) {
  switch (placement) {
    case WindowPlacement::top_left:
      return {Align::start, Align::start};
    case WindowPlacement::top_right:
      return {Align::end, Align::start};
    case WindowPlacement::bottom_left:
      return {Align::start, Align::end};
    case WindowPlacement::bottom_right:
      return {Align::end, Align::end};
    case WindowPlacement::top_center:
      return {Align::middle, Align::start};
    case WindowPlacement::bottom_center:
      return {Align::middle, Align::end};
    case WindowPlacement::left_center:
      return {Align::start, Align::middle};
    case WindowPlacement::right_center:
      return {Align::end, Align::middle};
    case WindowPlacement::center:
      return {Align::middle, Align::middle};
  }
  std::unreachable();
}

}  // namespace

Result<void> place_window(const AppWindow& window, WindowPlacement placement) {
  auto monitor = monitor_of_window(window);
  if (!monitor) return std::unexpected(monitor.error());
  auto outer = window_outer_size(window);
  if (!outer) return std::unexpected(outer.error());
  auto [horizontal, vertical] = alignment(placement);
  return set_window_position(
      window, {along(horizontal, monitor->position.x, monitor->size.width, outer->width),
               along(vertical, monitor->position.y, monitor->size.height, outer->height)});
}

}  // namespace hostkit
