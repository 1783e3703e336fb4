// The framework command group "resources": a page releases one of its resources by id.
#include "core/commands/command_groups.hpp"
#include "core/resources.hpp"
#include "hostkit/app.hpp"

namespace hostkit::core {

AppPlugin resources_command_group() {
  return AppPlugin{
      .name = "resources",
      .on_command =
          [](PluginCommandCall& call) {
            if (call.command != "close") return false;
            auto rid = whole_number_arg(call.args, "rid");
            if (!rid) {
              call.reply.send(std::unexpected(rid.error()));
              return true;
            }
            auto closed = page_resources(*call.app.state()).close(calling_view(call), *rid);
            call.reply.send(closed ? CommandAnswer(nullptr) : std::unexpected(closed.error()));
            return true;
          },
  };
}

}  // namespace hostkit::core
