// Test API of the headless backend: the menus pages show (window menu bars, popups, page tray
// icons), and the player's choices in them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seam/menus.hpp"
#include "seam/page_trays.hpp"

namespace hostkit::headless {

// The window's menu bar as it shows now, or nothing.
std::optional<std::vector<backend::MenuNode>> window_menu(std::string_view label);

struct PopupRecord {
  std::vector<backend::MenuNode> menu;
  std::optional<backend::MenuPosition> at;
};
// Every menu popped up in the window, in order; the last one is open until a choice.
std::vector<PopupRecord> popups(std::string_view label);

// Chooses the enabled item with the key in the open popup or else in the menu bar of the
// window, as the player would; false when neither shows one.
bool choose_menu_item(std::string_view label, backend::MenuItemKey key);
// The standard edit commands and minimizations that ran on the window, in order.
std::vector<backend::EditCommand> edit_commands(std::string_view label);
bool minimized(std::string_view label);

struct PageTrayRecord {
  backend::PageTrayLook look;
  bool removed = false;
};
// The last page tray icon shown with the id, removed or not.
std::optional<PageTrayRecord> page_tray(std::string_view id);
// Page tray icons shown and not removed.
std::size_t shown_page_trays();
void click_page_tray(std::string_view id, PointerButton button);
// Chooses the enabled item with the key in the icon's menu; false when it shows none.
bool choose_page_tray_item(std::string_view id, backend::MenuItemKey key);

void forget_menus();

}  // namespace hostkit::headless
