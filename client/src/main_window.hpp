// Window "main", the game window, which the hooks and handlers find by its label.
#pragma once

#include <string_view>

#include "hostkit/app.hpp"

namespace quorvane {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// The window labelled "main"; its absence is a fatal stop.
hostkit::AppWindow find_main_window(const hostkit::AppRef& app);

}  // namespace quorvane
