/*
 * Provides the shell plugin, whose only command, open, passes a checked web, mail or telephone
 * address to BROWSER_OPENER. Any other command returns false, so another plugin may answer it.
 */
#include "hostkit/plugin.hpp"
#include "core/command_json.hpp"
#include "hostkit/launch.hpp"

namespace hostkit {
namespace {

// Only web, mail and telephone addresses open, and only in the user's browser: a page
// never chooses what runs.
bool openable(std::string_view address) {
  // mailto: and tel: addresses pass on their prefix alone, without being parsed.
  if (address.starts_with("mailto:") || address.starts_with("tel:")) return true;
  if (!address.starts_with("http://") && !address.starts_with("https://")) return false;
  return parse_url(address).has_value();
}

CommandAnswer open_address(const PluginCommandCall& call) {
  auto address = core::text_arg(call.args, "path");
  if (!address) return std::unexpected(address.error());
  // A "with" given as anything but null is refused; arguments that are not held as JSON skip this
  // check.
  if (const auto* args = std::get_if<nlohmann::json>(&call.args);
      args != nullptr && args->contains("with") && !args->at("with").is_null()) {
    return std::unexpected("opening with a chosen program is not allowed");
  }
  if (!openable(*address)) {
    return std::unexpected("only http://, https://, mailto: and tel: addresses can be opened");
  }
  auto launched = launch_program(BROWSER_OPENER, {*address});
  if (!launched) return std::unexpected(error_text(launched.error()));
  return nlohmann::json(nullptr);
}

}  // namespace

AppPlugin new_shell_plugin() {
  return AppPlugin{
      .name = "shell",
      .on_command =
          [](PluginCommandCall& call) {
            if (call.command != "open") return false;
            call.reply.send(open_address(call));
            return true;
          },
  };
}

}  // namespace hostkit
