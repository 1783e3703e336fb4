#include "hostkit/plugin.hpp"

namespace hostkit {

AppPlugin new_positioner_plugin() { return AppPlugin{.name = "positioner"}; }

}  // namespace hostkit
