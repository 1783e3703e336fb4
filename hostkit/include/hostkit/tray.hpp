// The tray facility: an icon in the notification area with a tooltip, an image and a menu.
//
// Menus and their entries are shared handles: a menu keeps its entries, an icon keeps its
// menu, and the application keeps every icon it has built until it exits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hostkit/error.hpp"

namespace hostkit {

namespace core {
struct MenuEntryState;
struct TrayMenuState;
struct TrayIconState;
}  // namespace core

class AppRef;

// A plain menu entry.
class MenuEntry {
 public:
  explicit MenuEntry(std::shared_ptr<core::MenuEntryState> state) : state_(std::move(state)) {}
  const std::shared_ptr<core::MenuEntryState>& state() const { return state_; }

 private:
  std::shared_ptr<core::MenuEntryState> state_;
};

// A menu entry with a check mark, which flips each time the entry is chosen.
class ToggleMenuEntry {
 public:
  explicit ToggleMenuEntry(std::shared_ptr<core::MenuEntryState> state)
      : state_(std::move(state)) {}
  const std::shared_ptr<core::MenuEntryState>& state() const { return state_; }

 private:
  std::shared_ptr<core::MenuEntryState> state_;
};

using MenuItem = std::variant<MenuEntry, ToggleMenuEntry>;

class TrayMenu {
 public:
  explicit TrayMenu(std::shared_ptr<core::TrayMenuState> state) : state_(std::move(state)) {}
  const std::shared_ptr<core::TrayMenuState>& state() const { return state_; }

 private:
  std::shared_ptr<core::TrayMenuState> state_;
};

// Creation runs on the event-loop thread. The id is what a MenuClick reports.
Result<MenuEntry> new_menu_entry(const AppRef& app, std::string id, std::string label, bool enabled,
                                 std::optional<std::string> accelerator);
Result<ToggleMenuEntry> new_toggle_menu_entry(const AppRef& app, std::string id, std::string label,
                                              bool enabled, bool checked,
                                              std::optional<std::string> accelerator);
// The entries from top to bottom.
Result<TrayMenu> new_tray_menu(const AppRef& app, std::vector<MenuItem> items);

// ----- what the handlers receive ----------------------------------------------------------

// The id of the chosen entry.
struct MenuClick {
  std::string id;
};

enum class PointerButton { left, right, middle };
enum class ButtonPhase { down, up };

struct TrayClick {
  PointerButton button = PointerButton::left;
  ButtonPhase phase = ButtonPhase::down;
};
struct TrayEnter {};
struct TrayMove {};
struct TrayLeave {};
// One event per press and one per release; enter, move and leave as the pointer goes.
using TrayPointerEvent = std::variant<TrayClick, TrayEnter, TrayMove, TrayLeave>;

// Both run on the event-loop thread.
using TrayMenuHandler = std::function<void(const AppRef&, const MenuClick&)>;
using TrayPointerHandler = std::function<void(const AppRef&, const TrayPointerEvent&)>;

// ----- the icon ----------------------------------------------------------------------------

// An image the tray keeps its own copy of: rows from the top, red, green, blue, alpha.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// Everything an icon is built from.
struct TraySpec {
  std::string id;
  std::optional<std::string> tooltip;
  std::optional<RgbaImage> image;
  std::optional<TrayMenu> menu;
  // Whether a left click opens the menu too; a right press always does.
  bool menu_on_left_click = true;
  TrayMenuHandler menu_handler;
  TrayPointerHandler pointer_handler;
};

TraySpec new_tray_spec(std::string id);
TraySpec set_tray_tooltip(TraySpec tray_spec, std::string text);
TraySpec set_tray_image(TraySpec tray_spec, RgbaImage image);
TraySpec set_tray_menu(TraySpec tray_spec, TrayMenu menu);
TraySpec set_menu_on_left_click(TraySpec tray_spec, bool enabled);
TraySpec set_tray_menu_handler(TraySpec tray_spec, TrayMenuHandler handler);
TraySpec set_tray_pointer_handler(TraySpec tray_spec, TrayPointerHandler handler);

// A built icon. The application keeps the icon itself: dropping the handle leaves it shown.
class TrayHandle {
 public:
  explicit TrayHandle(std::shared_ptr<core::TrayIconState> state) : state_(std::move(state)) {}
  const std::shared_ptr<core::TrayIconState>& state() const { return state_; }

 private:
  std::shared_ptr<core::TrayIconState> state_;
};

// Shows the icon and registers it, its menu and its handlers with the application until it
// exits; a normal exit removes the icon. Choosing a toggle entry flips its check mark in
// every menu that holds it before the menu handler runs.
Result<TrayHandle> build_tray_icon(TraySpec tray_spec, const AppRef& app);

}  // namespace hostkit
