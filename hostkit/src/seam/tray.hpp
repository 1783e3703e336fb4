// The seam for the tray: icons in the notification area and the menus they open.
//
// The backend owns the native menu entries, menus and icons; the core keeps the handles
// and the handlers. One entry may sit in several menus. Everything runs on the event-loop
// thread; what the backend reports about its icons is in seam/events.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "hostkit/error.hpp"
#include "hostkit/tray.hpp"

namespace hostkit::backend {

using MenuEntryId = std::uint64_t;
using TrayMenuId = std::uint64_t;
using TrayIconId = std::uint64_t;

struct MenuEntryCreation {
  std::string id;
  std::string label;
  bool enabled = true;
  std::optional<std::string> accelerator;
};

Result<MenuEntryId> create_menu_entry(const MenuEntryCreation& creation);
Result<MenuEntryId> create_toggle_menu_entry(const MenuEntryCreation& creation, bool checked);
// Shows the check mark's new state in every menu that holds the entry.
void set_menu_entry_checked(MenuEntryId entry, bool checked);
// The core's last handle to the entry is gone; no menu holds it any more.
void release_menu_entry(MenuEntryId entry);

// The entries from top to bottom.
Result<TrayMenuId> create_tray_menu(std::span<const MenuEntryId> entries);
void release_tray_menu(TrayMenuId menu);

struct TrayIconCreation {
  std::string id;
  std::optional<std::string> tooltip;
  std::optional<RgbaImage> image;
  std::optional<TrayMenuId> menu;
  // A right press opens the menu; a left press only when this is set.
  bool menu_on_left_click = true;
};

// Shows the icon; from then on the backend reports its pointer events and menu choices.
Result<TrayIconId> create_tray_icon(const TrayIconCreation& creation);
void remove_tray_icon(TrayIconId icon);

}  // namespace hostkit::backend
