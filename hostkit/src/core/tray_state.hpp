// The tray objects as the core keeps them behind the public handles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/tray.hpp"
#include "hostkit/tray.hpp"

namespace hostkit::core {

// The native objects are released when the last handle goes, on the loop thread.
struct MenuEntryState {
  backend::MenuEntryId native = 0;
  std::string id;
  bool toggle = false;
  bool checked = false;  // loop thread only
  ~MenuEntryState();
};

struct TrayMenuState {
  backend::TrayMenuId native = 0;
  std::vector<std::shared_ptr<MenuEntryState>> entries;  // top to bottom
  ~TrayMenuState();
};

struct TrayIconState {
  backend::TrayIconId native = 0;
  std::string id;
  std::shared_ptr<TrayMenuState> menu;
  TrayMenuHandler menu_handler;
  TrayPointerHandler pointer_handler;
};

}  // namespace hostkit::core
