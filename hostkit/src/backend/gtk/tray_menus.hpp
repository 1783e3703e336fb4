// The menu entries and menus of the gtk tray, as the exported menus read them. Loop thread
// only.
#pragma once

#include <string>
#include <vector>

#include "seam/tray.hpp"

namespace hostkit::gtk {

struct TrayMenuEntry {
  std::string label;
  bool enabled = true;
  bool toggle = false;
  bool checked = false;
};

// The live entry, or nullptr once it is released.
const TrayMenuEntry* find_tray_menu_entry(backend::MenuEntryId entry);
// The entries of a live menu from top to bottom, or nullptr once it is released.
const std::vector<backend::MenuEntryId>* find_tray_menu(backend::TrayMenuId menu);

}  // namespace hostkit::gtk
