// Plugins: named bundles of native commands and services added to an application.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "hostkit/access.hpp"
#include "hostkit/command.hpp"
#include "hostkit/error.hpp"

namespace hostkit {

class AppRef;
class AppWindow;

// A command call that reached a plugin (or one of the framework's command groups).
struct PluginCommandCall {
  const AppRef& app;
  // The window of the calling web view.
  const AppWindow& window;
  // The command name without "plugin:" and the group.
  std::string command;
  CommandPayload args;
  CommandReply reply;
  // The grants that let the call through (empty for commands outside the tables).
  GrantList grants;
};

struct AppPlugin {
  std::string name;
  // The settings the plugin runs with when the application's plugin settings name none.
  nlohmann::json default_settings = nlohmann::json::object();
  // Runs when the plugin joins an application (at start or through register_plugin).
  std::function<Result<void>(const AppRef&)> on_register;
  // Answers the plugin's commands; false when the command is not one of them.
  std::function<bool(PluginCommandCall&)> on_command;
  // Runs once when the application exits normally.
  std::function<void(const AppRef&)> on_exit;
};

AppPlugin new_notification_plugin();
AppPlugin new_positioner_plugin();
AppPlugin new_dialog_plugin();
AppPlugin new_shell_plugin();

}  // namespace hostkit
