// The window positioner: moves a window to a named place on its monitor.
#pragma once

#include "hostkit/error.hpp"
#include "hostkit/window.hpp"

namespace hostkit {

enum class WindowPlacement { center };

// Centre: the outer top-left corner goes to (mx + mw / 2 - ww / 2, my + mh / 2 - wh / 2)
// of the window's current monitor, each half rounded toward zero on its own; a window
// larger than its monitor is not clamped. An error when a query or the move fails.
Result<void> place_window(const AppWindow& window, WindowPlacement placement);

}  // namespace hostkit
