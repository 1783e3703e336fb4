/*
 * Builds the notification plugin, which hands every command to answer_notification_command.
 */
#include "hostkit/plugin.hpp"
#include "plugins/notification/commands.hpp"

namespace hostkit {

AppPlugin new_notification_plugin() {
  return AppPlugin{.name = "notification", .on_command = plugins::answer_notification_command};
}

}  // namespace hostkit
