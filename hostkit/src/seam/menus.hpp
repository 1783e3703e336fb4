// The seam for menus that pages make: a menu bar above a window's web view, and menus popped
// up in a window. The core hands over the whole menu as a value each time it changes; the
// backend reports the item the player chose by its key. Loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/shortcut.hpp"
#include "hostkit/tray.hpp"
#include "seam/backend.hpp"

namespace hostkit::backend {

using MenuItemKey = std::uint64_t;

enum class MenuNodeKind { item, check, submenu, separator };

struct MenuNode {
  MenuItemKey key = 0;
  MenuNodeKind kind = MenuNodeKind::item;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<KeyChord> accelerator;
  std::optional<RgbaImage> icon;
  // The entries of a submenu, top to bottom.
  std::vector<MenuNode> children;
  friend bool operator==(const MenuNode&, const MenuNode&) = default;
};

// Logical pixels from the top-left corner of the window's web view.
struct MenuPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const MenuPosition&, const MenuPosition&) = default;
};

// Shows the entries as the menu bar above the web view; nothing removes the bar.
Result<void> set_window_menu(WindowId window, std::optional<std::vector<MenuNode>> bar);
// Opens the menu over the window at the position, or at the pointer, and returns at once:
// no loop runs inside. A menu still open from before closes.
Result<void> popup_menu(WindowId window, const std::vector<MenuNode>& menu,
                        std::optional<MenuPosition> at);

// What the standard entries of an edit menu do to the page.
enum class EditCommand { copy, cut, paste, select_all, undo, redo };
Result<void> run_edit_command(WindowId window, EditCommand command);
Result<void> minimize_window(WindowId window);

}  // namespace hostkit::backend
