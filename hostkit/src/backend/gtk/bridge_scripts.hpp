// The gtk backend's bridge scripts, compiled in at build time (cmake/gtk_bridge.cmake):
// bridge_page.js, the transport in the page's world, and bridge_relay.js, the relay of posted
// calls in the backend's isolated world.
#pragma once

#include <array>
#include <string_view>

namespace hostkit::gtk {

extern const std::array<std::string_view, 2> BRIDGE_SCRIPTS;

}  // namespace hostkit::gtk
