// The command bridge's two transports in the gtk backend: HTTP-style calls on the ipc scheme,
// and posted messages relayed from an isolated script world of the top frame.
#pragma once

#include "window_record.hpp"

namespace hostkit::gtk {

// The scheme of HTTP-style calls: ipc://localhost/<percent-encoded command key>.
inline constexpr char BRIDGE_SCHEME[] = "ipc";

// Takes HTTP-style calls from every web view. Called once, when the backend starts.
void serve_bridge_calls();

// Lets the window's web view send calls: marks the view as the window's and sets up the
// posted-message relay in its content manager. Called before the view loads anything.
void attach_bridge_transports(WindowRecord& record);

}  // namespace hostkit::gtk
