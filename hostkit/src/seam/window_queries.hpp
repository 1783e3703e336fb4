// The seam for what the framework's "window" command group reads of a window and the
// desktop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "seam/backend.hpp"

namespace hostkit::backend {

// Everything a page may ask about its window, read at once.
struct WindowFacts {
  PhysicalPosition inner_position;
  PhysicalPosition outer_position;
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  double scale_factor = 1.0;
  bool focused = false;
  bool decorated = false;
  bool fullscreen = false;
  bool maximizable = false;
  bool maximized = false;
  bool minimizable = false;
  bool minimized = false;
  bool resizable = false;
  bool visible = false;
  bool closable = false;
  Theme theme = Theme::light;
  std::string title;
};

Result<WindowFacts> window_facts(WindowId window);
// Every monitor, the primary one first.
Result<std::vector<Monitor>> available_monitors();
Result<PhysicalPosition> cursor_position();
Result<void> unmaximize_window(WindowId window);

}  // namespace hostkit::backend
