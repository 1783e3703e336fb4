// The tray icon with the game menu, its handlers, the mute toggle and the help box.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>

#include "build_config.hpp"
#include "hostkit/app.hpp"
#include "hostkit/native_view.hpp"
#include "hostkit/tray.hpp"

namespace quorvane {

enum class TrayItemKind { entry, toggle };

struct TrayItem {
  std::string_view id;
  std::string_view label;
  TrayItemKind kind = TrayItemKind::entry;
  bool checked = false;  // the start state of a toggle
};

// The game menu, top to bottom. The menu handler matches the ids byte for byte.
inline constexpr std::array<TrayItem, 7> TRAY_MENU_ITEMS{{
    {.id = "official_website", .label = "游戏官网"},
    {.id = "contact_us", .label = "客服中心"},
    {.id = "full_screen", .label = "全屏模式"},
    {.id = "mute", .label = "静音模式", .kind = TrayItemKind::toggle, .checked = false},
    {.id = "refresh", .label = "刷新"},
    {.id = "help", .label = "使用帮助"},
    {.id = "quit", .label = "退出"},
}};

inline constexpr std::string_view TRAY_ID = "tray";

inline const std::string SERVICE_URL = std::string("https://") + build::MAKER_HOST + "/service/";

inline constexpr std::string_view RELOAD_SCRIPT = "window.location.reload();";

// Whether the page's sound is off; only toggle_mute changes it.
inline std::atomic<bool> MUTED{false};

inline constexpr std::string_view HELP_TEXT =
    "1.F11键进入全屏/Esc键取消全屏. \n"
    "2.Alt + A 为老板键. \n"
    "3.按Ctrl+R键刷新游戏.";
static_assert(HELP_TEXT.size() == 94);

inline constexpr std::string_view HELP_TITLE = "使用帮助";

// Builds the menu and the icon; an error when an entry or the menu cannot be created.
hostkit::Result<void> create_tray(const hostkit::AppRef& app);

void handle_tray_menu_event(const hostkit::AppRef& app, const hostkit::MenuClick& click);
// The official site: the first window's start address without "client/login.php".
std::string site_base_url(const hostkit::AppRef& app);
// A left release brings window `main` back.
void handle_tray_pointer_event(const hostkit::AppRef& app, const hostkit::TrayPointerEvent& event);

// Flips MUTED and mutes or unmutes the view to match.
void toggle_mute(hostkit::NativeViewHandle handle);
// The help box, as a task: blocks its worker thread until the box is dismissed.
void show_help_dialog(hostkit::AppRef app);

}  // namespace quorvane
