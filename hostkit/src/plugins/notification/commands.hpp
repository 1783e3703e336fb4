// The native commands of the "notification" plugin.
#pragma once

#include "hostkit/plugin.hpp"

namespace hostkit::plugins {

// Answers the plugin's granted commands; false for any other command.
bool answer_notification_command(PluginCommandCall& call);

}  // namespace hostkit::plugins
