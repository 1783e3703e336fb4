#include "hostkit/plugin.hpp"

namespace hostkit {

AppPlugin new_shell_plugin() { return AppPlugin{.name = "shell"}; }

}  // namespace hostkit
