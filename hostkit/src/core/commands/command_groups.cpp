/*
 * Collects the framework's own command groups into one list, built anew on each call, one
 * AppPlugin per group, with the channel group last.
 */
#include "core/commands/command_groups.hpp"

#include "core/bridge.hpp"
#include "core/channels.hpp"

namespace hostkit::core {

std::vector<AppPlugin> core_command_groups() {
  return {app_command_group(),    event_command_group(),   image_command_group(),
          menu_command_group(),   path_command_group(),    resources_command_group(),
          tray_command_group(),   webview_command_group(), window_command_group(),
          channel_command_group()};
}

}  // namespace hostkit::core
