// Menus and menu items that pages make (the command group "menu"), where they show (window
// menu bars, the application menu, popups, page tray icons), and what a chosen item does.
// Loop thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/resources.hpp"
#include "hostkit/shortcut.hpp"
#include "hostkit/tray.hpp"
#include "seam/menus.hpp"

namespace hostkit::core {

enum class MenuKind { menu, submenu, item, check, icon, predefined };

// The standard entries; those of another desktop's application menu show nothing here.
enum class PredefinedItem {
  separator,
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  minimize,
  maximize,
  fullscreen,
  hide,
  close_window,
  quit,
  about,
  services,
  hide_others,
  show_all,
  bring_all_to_front,
};

struct AboutInfo {
  std::optional<std::string> name, version, copyright, comments;
};

struct MenuObject : Resource {
  static constexpr std::string_view KIND = "menu item";
  std::string_view kind() const override;

  MenuKind menu_kind = MenuKind::item;
  ResourceId rid = 0;
  backend::WindowId owner = 0;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<KeyChord> accelerator;
  std::optional<RgbaImage> icon;
  PredefinedItem predefined = PredefinedItem::separator;
  AboutInfo about;
  // The page's callback for the items chosen in it (or, for a menu, anywhere inside).
  std::optional<std::uint64_t> handler;
  // Menus and submenus: the entries, top to bottom.
  std::vector<std::shared_ptr<MenuObject>> children;

  bool holds_items() const { return menu_kind == MenuKind::menu || menu_kind == MenuKind::submenu; }
};

// The entries of the menu as the backend shows them. At most MAX_SHOWN_ENTRIES in all are
// shown, however a page nests and shares its submenus.
inline constexpr std::size_t MAX_SHOWN_ENTRIES = 4096;
std::vector<backend::MenuNode> shown_entries(const MenuObject& menu);

// Where a menu shows changes: everything that shows menus shows them anew.
void menus_changed(AppState& app);
// A facility that shows menus (page tray icons) shows them anew on every change.
void on_menus_changed(AppState& app, std::function<void()> refresh);

// Shows the menu as the bar of the window (nothing: the application menu, if any, again).
void set_window_menu(AppState& app, backend::WindowId window, std::shared_ptr<MenuObject> menu);
// Shows the menu as the bar of every window without a menu of its own.
void set_app_menu(AppState& app, std::shared_ptr<MenuObject> menu);
Result<void> popup_menu(AppState& app, backend::WindowId window, std::shared_ptr<MenuObject> menu,
                        std::optional<backend::MenuPosition> at);

// The item under the key was chosen in the menu `top` shown outside any window (a page's
// tray icon): a check mark flips, a standard entry does its work on the window of the page
// that made `top`, and the page's callback of the item, or else of `top`, gets the item's
// id. False when `top` shows no item with the key.
bool menu_item_chosen(AppState& app, const std::shared_ptr<MenuObject>& top,
                      backend::MenuItemKey key);

// The item was chosen in the window's open popup or in its menu bar; a standard entry does
// its work on this window.
void menu_item_chosen_in_window(AppState& app, backend::WindowId window, backend::MenuItemKey key);

}  // namespace hostkit::core
