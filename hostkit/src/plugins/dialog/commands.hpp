// The native commands of the "dialog" plugin.
#pragma once

#include "hostkit/plugin.hpp"

namespace hostkit::plugins {

// Answers message, ask, confirm, open and save; false for any other command.
bool answer_dialog_command(PluginCommandCall& call);

}  // namespace hostkit::plugins
