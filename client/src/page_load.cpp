// The page-load hook tells login pages from game server pages by a plain text test on the
// page address, and the shortcut handler it registers on the first game server page.
#include "page_load.hpp"

#include <fmt/format.h>
#include <array>
#include <chrono>
#include <string>

#include "hostkit/fatal.hpp"
#include "hostkit/query.hpp"
#include "hostkit/url.hpp"
#include "hostkit/window.hpp"
#include "main_window.hpp"
#include "text.hpp"

namespace quorvane {

bool PAGE_SETUP_DONE = false;

namespace {

// Searched for byte by byte in the undecoded query; game server pages carry it.
constexpr std::string_view GAME_PAGE_MARKER = "is_client=1";

// The first value of this key, without its "s" letters, names the server.
constexpr std::string_view SERVER_KEY = "domain";
constexpr std::string_view SERVER_REMOVED_TEXT = "s";

constexpr std::string_view BLOCK_CONTEXT_MENU_SCRIPT =
    "\n  window.addEventListener(\"contextmenu\", (e) => e.preventDefault(), false);\n";

// Slot 1 takes the server text, slot 2 the window's current title.
constexpr std::string_view TITLE_TEMPLATE =
    "双线{}服 - {}"
    " - Velmora游戏   |   "
    "小提示：1.F11键进入全屏/Esc键取消全屏. 2.Alt + A 为老板键. 3.按Ctrl+R键刷新游戏.";

constexpr std::array<std::string_view, 3> GLOBAL_SHORTCUTS = {"escape", "f11", "alt+a"};

// The pause before a game server page's window requests, on every report of one.
constexpr auto GAME_PAGE_PAUSE = std::chrono::seconds(1);

// Failures that normal operation cannot produce (a request the loop cannot take) stop the
// program (hostkit::value_or_stop).
using hostkit::value_or_stop;

// Without a server key the title stays as it is.
void retitle_with_server(const hostkit::AppWindow& window, std::string_view query) {
  for (const hostkit::QueryPair& pair : hostkit::decode_query(query)) {
    if (pair.key != SERVER_KEY) continue;
    std::string server = replace_all(pair.value, SERVER_REMOVED_TEXT, "");
    std::string title = value_or_stop(hostkit::get_window_title(window));
    value_or_stop(hostkit::set_window_title(window, fmt::format(TITLE_TEMPLATE, server, title)));
    return;
  }
}

void report_shortcut_failure(const hostkit::PlatformError& error) {
  hostkit::write_stderr(fmt::format("{}\n", hostkit::error_text(error)));
}

}  // namespace

void handle_page_load(const hostkit::PageView& view, const hostkit::PageLoadInfo& info) {
  hostkit::AppWindow window = hostkit::owner_window(view);
  std::string query = hostkit::url_query(info.url).value_or(std::string());
  if (query.find(GAME_PAGE_MARKER) == std::string::npos) {
    value_or_stop(hostkit::run_page_script(view, std::string(BLOCK_CONTEXT_MENU_SCRIPT)));
    return;
  }

  hostkit::sleep_for(GAME_PAGE_PAUSE);
  value_or_stop(hostkit::set_window_maximizable(window, true));
  value_or_stop(hostkit::maximize_window(window));
  value_or_stop(hostkit::set_window_resizable(window, true));
  if (PAGE_SETUP_DONE) return;

  retitle_with_server(window, query);
  register_shortcuts(hostkit::window_app(window), GLOBAL_SHORTCUTS);
  PAGE_SETUP_DONE = true;
}

void register_shortcuts(const hostkit::AppRef& app, std::span<const std::string_view> texts) {
  auto setup = hostkit::add_key_chords(hostkit::new_shortcut_setup(), texts);
  if (!setup) {
    report_shortcut_failure(setup.error());
    return;
  }
  auto plugin = hostkit::build_shortcut_plugin(
      hostkit::set_chord_handler(*std::move(setup), handle_shortcut));
  auto registered = hostkit::register_plugin(app, std::move(plugin));
  if (!registered) report_shortcut_failure(registered.error());
}

void handle_shortcut(const hostkit::AppRef& app, const hostkit::KeyChord& chord,
                     hostkit::KeyPhase phase) {
  if (phase != hostkit::KeyPhase::pressed) return;  // released reports come off the loop thread

  hostkit::AppWindow window = find_main_window(app);
  bool maximizable = hostkit::is_window_maximizable(window).value_or(false);
  auto fullscreen = hostkit::is_window_fullscreen(window);
  bool target = fullscreen ? !*fullscreen : true;

  if (chord.key == hostkit::Key::f11 && maximizable) {
    value_or_stop(hostkit::set_window_fullscreen(window, target));
  } else if (chord.key == hostkit::Key::escape && maximizable) {
    value_or_stop(hostkit::set_window_fullscreen(window, false));
  } else if (chord.key == hostkit::Key::a && chord.modifiers == hostkit::Modifiers::alt) {
    hostkit::AppWindow boss_window = find_main_window(app);
    auto visible = hostkit::is_window_visible(boss_window);
    if (visible && *visible) {
      value_or_stop(hostkit::hide_window(boss_window));
    } else {
      value_or_stop(hostkit::show_window(boss_window));
      value_or_stop(hostkit::focus_window(boss_window));
    }
  }
}

}  // namespace quorvane
