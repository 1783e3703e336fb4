// Test API of the headless tray: what each icon shows, and the player's pointer and menu.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/tray.hpp"

namespace hostkit::headless {

struct MenuEntryRecord {
  std::string id;
  std::string label;
  bool enabled = false;
  std::optional<std::string> accelerator;
  bool has_check_mark = false;
  bool checked = false;
};

struct TrayRecord {
  std::string id;
  std::optional<std::string> tooltip;
  std::optional<RgbaImage> image;
  // The menu's entries top to bottom as they show now, or nothing without a menu.
  std::optional<std::vector<MenuEntryRecord>> menu;
  bool menu_on_left_click = false;
  int menu_openings = 0;
  bool removed = false;
};

// The last icon built with the id, removed or not.
std::optional<TrayRecord> tray(std::string_view id);
// Menu entries created and not yet released.
std::size_t live_menu_entries();

// Pointer input on the icon as a desktop delivers it: a right press opens the menu, a left
// press only when the icon asks for it, and every event is reported to its handler.
void send_tray_pointer(std::string_view tray_id, TrayPointerEvent event);
// A press and a release of the button.
void click_tray(std::string_view tray_id, PointerButton button);
// Chooses the entry of the icon's menu with the id; false when the menu holds none.
bool choose_menu_entry(std::string_view tray_id, std::string_view entry_id);

void forget_trays();

}  // namespace hostkit::headless
