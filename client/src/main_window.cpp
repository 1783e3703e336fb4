/*
 * Looks up window "main" by label, treating its absence as fatal so callers never handle a missing
 * window.
 */
#include "main_window.hpp"

#include "hostkit/fatal.hpp"

namespace quorvane {

hostkit::AppWindow find_main_window(const hostkit::AppRef& app) {
  auto window = hostkit::find_window(app, MAIN_WINDOW_LABEL);
  if (!window) hostkit::fatal_stop("window main not found");
  return *window;
}

}  // namespace quorvane
