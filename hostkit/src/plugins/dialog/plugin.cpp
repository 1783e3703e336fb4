/*
 * Builds the "dialog" plugin: registering it puts into the application's state a DialogService
 * titled with the application's name, and its commands go to answer_dialog_command.
 */
#include "hostkit/plugin.hpp"
#include "core/app_state.hpp"
#include "hostkit/message_box.hpp"
#include "plugins/dialog/commands.hpp"

namespace hostkit {

AppPlugin new_dialog_plugin() {
  return AppPlugin{
      .name = "dialog",
      .on_register = [](const AppRef& app) -> Result<void> {
        core::provide_service(*app.state(),
                              std::make_shared<DialogService>(app_identity(app).name));
        return {};
      },
      .on_command = plugins::answer_dialog_command,
  };
}

}  // namespace hostkit
