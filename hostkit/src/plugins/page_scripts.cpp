/*
 * Exposes the compiled-in plugin page scripts as a read-only span.
 */
#include "hostkit/page_scripts.hpp"

#include "plugins/page_scripts.hpp"

namespace hostkit {

std::span<const std::string_view> plugin_page_scripts() { return plugins::PLUGIN_PAGE_SCRIPTS; }

}  // namespace hostkit
