// Starting other programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hostkit/error.hpp"

namespace hostkit {

// The program that opens a web address, given as its one argument, in the user's browser.
#ifdef _WIN32
inline constexpr std::string_view BROWSER_OPENER = "explorer";
#else
inline constexpr std::string_view BROWSER_OPENER = "xdg-open";
#endif

// Starts the program, found on the search path, with exactly these arguments (no shell).
// Nobody waits for it or reads its output; its exit is collected in the background. An
// error when it cannot be started.
Result<void> launch_program(std::string_view program, const std::vector<std::string>& args);

}  // namespace hostkit
