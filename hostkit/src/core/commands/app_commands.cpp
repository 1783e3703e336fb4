// The framework command group "app": the application's name and versions.
#include "core/bridge.hpp"
#include "core/commands/command_groups.hpp"
#include "hostkit/app.hpp"

namespace hostkit::core {

AppPlugin app_command_group() {
  return AppPlugin{
      .name = "app",
      .on_command =
          [](PluginCommandCall& call) {
            // The identity is looked up on every call, so each reply reflects the identity held at
            // that moment.
            const AppIdentity& identity = app_identity(call.app);
            if (call.command == "name") {
              call.reply.send(nlohmann::json(identity.name));
            } else if (call.command == "version") {
              call.reply.send(nlohmann::json(version_text(identity.version)));
            } else if (call.command == "runtime_version") {
              // Unlike "version", this reports the framework's compiled-in HOSTKIT_VERSION, not
              // the application's own version.
              call.reply.send(nlohmann::json(HOSTKIT_VERSION));
            } else {
              // An unknown command returns false and sends no reply; true means this group has
              // answered.
              return false;
            }
            return true;
          },
  };
}

}  // namespace hostkit::core
