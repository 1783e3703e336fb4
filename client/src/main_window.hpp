// The game's one window, which the hooks and handlers find by its label.
#pragma once

#include <source_location>
#include <string_view>

#include "hostkit/app.hpp"

namespace quorvane {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Window `main`; its absence is a fatal stop, reported at the caller's position.
hostkit::AppWindow find_main_window(const hostkit::AppRef& app,
                                    std::source_location where = std::source_location::current());

}  // namespace quorvane
