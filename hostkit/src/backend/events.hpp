// What a backend reports to hostkit's core. The core defines these; backends call them on
// the event-loop thread.
#pragma once

#include <string_view>

#include "backend/backend.hpp"
#include "hostkit/window.hpp"

namespace hostkit::backend::events {

// The user asked to close the window. The backend keeps the window; the core destroys it
// unless a window-event hook cancels the close.
void close_requested(WindowId window);
// Focus, move, resize, scale-factor and file-drop notices.
void window_notice(WindowId window, WindowNotice notice);
// The window is gone (after destroy_window or by the system).
void window_destroyed(WindowId window);
// A top-level navigation report with the view's address at that moment.
void page_load(WindowId window, std::string_view address, PageLoadPhase phase);

}  // namespace hostkit::backend::events
