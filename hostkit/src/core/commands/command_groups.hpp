// The framework's own command groups, each answering its commands like a plugin.
#pragma once

#include "hostkit/plugin.hpp"

namespace hostkit::core {

AppPlugin app_command_group();
AppPlugin event_command_group();
AppPlugin image_command_group();
AppPlugin menu_command_group();
AppPlugin path_command_group();
AppPlugin resources_command_group();
AppPlugin tray_command_group();
AppPlugin webview_command_group();
AppPlugin window_command_group();

}  // namespace hostkit::core
