// Starting other programs (the browser opener): posix_spawnp without a shell, the child
// collected so no zombie stays.
#include "seam/launch.hpp"
#include "spawn.hpp"

namespace hostkit::backend {

Result<void> launch_program(const std::string& program, const std::vector<std::string>& args) {
  return gtk::spawn_detached(program, args);
}

}  // namespace hostkit::backend
