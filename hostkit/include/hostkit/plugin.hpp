// Plugins: named bundles of native commands and services added to an application.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "hostkit/error.hpp"

namespace hostkit {

class AppRef;

struct AppPlugin {
  std::string name;
  // The settings the plugin runs with when the application's plugin settings name none.
  nlohmann::json default_settings = nlohmann::json::object();
  // Runs when the plugin joins an application (at start or through register_plugin).
  std::function<Result<void>(const AppRef&)> on_register;
  // Runs once when the application exits normally.
  std::function<void(const AppRef&)> on_exit;
};

AppPlugin new_notification_plugin();
AppPlugin new_positioner_plugin();
AppPlugin new_dialog_plugin();
AppPlugin new_shell_plugin();

}  // namespace hostkit
