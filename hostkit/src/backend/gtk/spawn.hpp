// Starting a program on a POSIX system: how the gtk backend launches other programs.
#pragma once

#include <string>
#include <vector>

#include "hostkit/error.hpp"

namespace hostkit::gtk {

// posix_spawnp: the program is found on the search path and gets exactly these arguments,
// no shell, the caller's standard streams. A detached thread waits for its exit, so it
// never stays a zombie and nobody else waits. An error when it cannot be started.
Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace hostkit::gtk
