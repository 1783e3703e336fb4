// The plugins' page scripts: each attaches its plugin's script interface to the global script
// API object window.__HOSTKIT__ (and does nothing in a page without it), and the dialog,
// notification and shell scripts also put their page initialization in place (native alert
// and confirm, a desktop window.Notification, external links opened by the desktop).
#pragma once

#include <span>
#include <string_view>

namespace hostkit {

// The five scripts, in this order: dialog, global-shortcut, notification, positioner, shell.
// They are meant for every page, after hostkit's page API and before the page's own scripts.
std::span<const std::string_view> plugin_page_scripts();

}  // namespace hostkit
