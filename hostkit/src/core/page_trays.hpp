// What reaches the page tray icons (the command group "tray") from the desktop. Loop thread
// only.
#pragma once

#include "core/app_state.hpp"
#include "hostkit/tray.hpp"
#include "seam/menus.hpp"
#include "seam/page_trays.hpp"

namespace hostkit::core {

// The page's callback of the icon hears the event.
void page_tray_pointer(AppState& app, backend::PageTrayId tray, const TrayPointerEvent& event);
// As every menu choice, in the icon's menu.
void page_tray_menu_chosen(AppState& app, backend::PageTrayId tray, backend::MenuItemKey item);

}  // namespace hostkit::core
