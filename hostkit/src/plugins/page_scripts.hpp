// The texts of the plugins' page.js files, compiled in at build time.
#pragma once

#include <array>
#include <string_view>

namespace hostkit::plugins {

// In the order of plugin_page_scripts().
extern const std::array<std::string_view, 5> PLUGIN_PAGE_SCRIPTS;

}  // namespace hostkit::plugins
