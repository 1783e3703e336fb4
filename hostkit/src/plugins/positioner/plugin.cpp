#include <fmt/format.h>

#include "core/command_json.hpp"
#include "hostkit/plugin.hpp"
#include "hostkit/positioner.hpp"

namespace hostkit {
namespace {

// The page's position numbers, in the order its Position enumeration gives them; the
// tray-relative ones (9 to 14) follow.
constexpr WindowPlacement SCREEN_POSITIONS[] = {
    WindowPlacement::top_left,     WindowPlacement::top_right,    WindowPlacement::bottom_left,
    WindowPlacement::bottom_right, WindowPlacement::top_center,   WindowPlacement::bottom_center,
    WindowPlacement::left_center,  WindowPlacement::right_center, WindowPlacement::center,
};
constexpr std::uint64_t LAST_TRAY_POSITION = 14;

CommandAnswer move_window(const PluginCommandCall& call) {
  auto position = core::whole_number_arg(call.args, "position");
  if (!position) return std::unexpected(position.error());
  std::uint64_t number = *position;
  if (number < std::size(SCREEN_POSITIONS)) {
    auto placed = place_window(call.window, SCREEN_POSITIONS[number]);
    if (!placed) return std::unexpected(error_text(placed.error()));
    return nlohmann::json(nullptr);
  }
  if (number <= LAST_TRAY_POSITION) {
    // The notification area tells no icon position on this desktop.
    return std::unexpected("the tray icon's position is unknown");
  }
  return std::unexpected(fmt::format("unknown position {}", number));
}

}  // namespace

AppPlugin new_positioner_plugin() {
  return AppPlugin{
      .name = "positioner",
      .on_command =
          [](PluginCommandCall& call) {
            if (call.command != "move_window") return false;
            call.reply.send(move_window(call));
            return true;
          },
  };
}

}  // namespace hostkit
