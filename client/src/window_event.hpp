// The window-event hook: the close confirmation of the game window.
#pragma once

#include "hostkit/app.hpp"

namespace quorvane {

void handle_window_event(const hostkit::AppWindow& window, const hostkit::WindowNotice& notice);

}  // namespace quorvane
