// The window positioner: moves a window to a named place on its monitor.
#pragma once

#include "hostkit/error.hpp"
#include "hostkit/window.hpp"

namespace hostkit {

// Places on the window's current monitor, for the window's outer frame.
enum class WindowPlacement {
  top_left,
  top_right,
  bottom_left,
  bottom_right,
  top_center,
  bottom_center,
  left_center,
  right_center,
  center,
};

// Moves the window's outer top-left corner to the place. Centred coordinates are
// m + m_size / 2 - w_size / 2, each half rounded toward zero on its own (so the centre of a
// 1366 x 768 monitor for a 615 x 469 window is (376, 150)); a window larger than its monitor
// is not clamped. An error when a query or the move fails.
Result<void> place_window(const AppWindow& window, WindowPlacement placement);

}  // namespace hostkit
