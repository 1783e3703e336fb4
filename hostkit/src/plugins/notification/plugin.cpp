#include "hostkit/plugin.hpp"

namespace hostkit {

AppPlugin new_notification_plugin() { return AppPlugin{.name = "notification"}; }

}  // namespace hostkit
