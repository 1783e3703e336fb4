// What a window's title bar buttons do, for the commands and menu entries that stand in for
// them. Loop thread only.
#pragma once

#include "seam/backend.hpp"
#include "seam/window_queries.hpp"

namespace hostkit::core {

// The maximise button: only a maximizable window reacts.
inline Result<void> toggle_maximized(backend::WindowId window) {
  auto facts = backend::window_facts(window);
  if (!facts) return std::unexpected(facts.error());
  if (!facts->maximizable) return {};
  return facts->maximized ? backend::unmaximize_window(window) : backend::maximize_window(window);
}

}  // namespace hostkit::core
