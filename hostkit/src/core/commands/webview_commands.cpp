// The framework command group "webview": where the calling web view sits in its window.
// Each window holds one web view filling its inner area.
#include "core/bridge.hpp"
#include "core/command_json.hpp"
#include "core/commands/command_groups.hpp"
#include "seam/window_queries.hpp"

namespace hostkit::core {

AppPlugin webview_command_group() {
  return AppPlugin{
      .name = "webview",
      .on_command =
          [](PluginCommandCall& call) {
            if (call.command == "internal_toggle_devtools") {
              // The developer tools are switched off in this framework; the toggle does
              // nothing.
              call.reply.send(nlohmann::json(nullptr));
              return true;
            }
            if (call.command != "webview_position" && call.command != "webview_size") {
              return false;
            }
            if (!call.window.state()->alive) {
              call.reply.send(std::unexpected("the calling window no longer exists"));
              return true;
            }
            auto facts = backend::window_facts(call.window.state()->id);
            if (!facts) {
              call.reply.send(std::unexpected(facts.error().text));
            } else if (call.command == "webview_position") {
              call.reply.send(position_json({0, 0}));
            } else {
              call.reply.send(size_json(facts->inner_size));
            }
            return true;
          },
  };
}

}  // namespace hostkit::core
