#include "setup.hpp"

#include "hostkit/positioner.hpp"
#include "main_window.hpp"
#include "tray.hpp"

namespace quorvane {

hostkit::Result<void> handle_setup(const hostkit::AppRef& app) {
  hostkit::AppWindow window = find_main_window(app);
  // Best effort: a window that cannot be centred or shown still gets its tray icon.
  (void)hostkit::place_window(window, hostkit::WindowPlacement::center);
  (void)hostkit::show_window(window);
  return create_tray(app);
}

}  // namespace quorvane
