// The gtk backend's bridge scripts, compiled in at build time (backend.cmake embeds them in
// this order).
#pragma once

#include <array>
#include <string_view>

namespace hostkit::gtk {

extern const std::array<std::string_view, 2> BRIDGE_SCRIPTS;

// bridge_page.js: the transport, in the page's world.
inline std::string_view bridge_page_script() { return BRIDGE_SCRIPTS[0]; }
// bridge_relay.js: the relay of posted calls, in the backend's isolated world.
inline std::string_view bridge_relay_script() { return BRIDGE_SCRIPTS[1]; }

}  // namespace hostkit::gtk
