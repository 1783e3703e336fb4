/*
 * Forwards a program launch to the backend, copying the program name into the std::string the
 * backend takes.
 */
#include "hostkit/launch.hpp"

#include "seam/launch.hpp"

namespace hostkit {

Result<void> launch_program(std::string_view program, const std::vector<std::string>& args) {
  return backend::launch_program(std::string(program), args);
}

}  // namespace hostkit
