// Window "main", the game window, which the hooks and handlers find by its label.
#pragma once

#include "hostkit/app.hpp"

namespace quorvane {

// The window labelled "main"; its absence is a fatal stop.
hostkit::AppWindow find_main_window(const hostkit::AppRef& app);

}  // namespace quorvane
