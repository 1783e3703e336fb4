// The seam for starting other programs.
#pragma once

#include <string>
#include <vector>

#include "hostkit/error.hpp"

namespace hostkit::backend {

// Starts the program found on the search path with the arguments, without a shell and
// without waiting for it; its exit must be collected so that no zombie stays. Any thread.
Result<void> launch_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace hostkit::backend
