// The seam for tray icons that pages make. Each is an icon of its own with its own menu; the
// core hands over how it looks as a whole each time that changes. Loop thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/error.hpp"
#include "hostkit/tray.hpp"
#include "seam/menus.hpp"

namespace hostkit::backend {

using PageTrayId = std::uint64_t;

struct PageTrayLook {
  std::string id;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::optional<RgbaImage> icon;
  std::optional<std::vector<MenuNode>> menu;
  // A right press opens the menu; a left press only when this is set.
  bool menu_on_left_click = true;
  friend bool operator==(const PageTrayLook&, const PageTrayLook&) = default;
};

Result<PageTrayId> show_page_tray(const PageTrayLook& look);
Result<void> change_page_tray(PageTrayId tray, const PageTrayLook& look);
void remove_page_tray(PageTrayId tray);

}  // namespace hostkit::backend
