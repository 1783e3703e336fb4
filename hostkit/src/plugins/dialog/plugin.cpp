#include "hostkit/plugin.hpp"

namespace hostkit {

AppPlugin new_dialog_plugin() { return AppPlugin{.name = "dialog"}; }

}  // namespace hostkit
