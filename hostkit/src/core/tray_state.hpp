// The tray objects as the core keeps them behind the public handles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/app_state.hpp"
#include "hostkit/tray.hpp"
#include "seam/tray.hpp"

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

// The icon of the application with the backend's id; none once it is gone. Loop thread only.
std::shared_ptr<TrayIconState> registered_icon(const AppState& app, backend::TrayIconId native);
// Whether the application itself built a tray icon with the id (pages may not take it).
bool has_app_tray_icon(AppState& app, std::string_view id);

}  // namespace hostkit::core
