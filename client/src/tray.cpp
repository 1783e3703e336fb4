/*
 * Builds the tray icon and its seven-entry game menu, and sends the menu's clicks and the icon's
 * pointer events to actions on window "main". Two compile-time tables keep the order straight:
 * CREATION_ORDER gives the order in which entries are made, and MENU_ACTIONS pairs each menu
 * position with its action. Static asserts prove that both match TRAY_MENU_ITEMS. create_tray,
 * called from the setup hook, registers the handlers, which then run per event. The only shared
 * state is MUTED, which toggle_mute flips each time the mute entry is chosen.
 */
#include "tray.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <optional>

#include "hostkit/fatal.hpp"
#include "hostkit/launch.hpp"
#include "hostkit/message_box.hpp"
#include "hostkit/task.hpp"
#include "main_window.hpp"
#include "text.hpp"

namespace quorvane {
namespace {

// Entries are made in this order, which differs from the menu's.
constexpr std::array<std::string_view, TRAY_MENU_ITEMS.size()> CREATION_ORDER{
    "full_screen", "mute", "refresh", "official_website", "contact_us", "help", "quit"};

// Gives the menu position of an id, or TRAY_MENU_ITEMS.size() when none matches. For example,
// "mute" gives 3.
constexpr std::size_t item_index(std::string_view id) {
  for (std::size_t at = 0; at < TRAY_MENU_ITEMS.size(); ++at) {
    if (TRAY_MENU_ITEMS[at].id == id) return at;
  }
  return TRAY_MENU_ITEMS.size();
}

// Fails the build if an id in CREATION_ORDER is unknown or repeated. With seven ids over seven
// slots, that also means every menu item is made.
constexpr bool creates_every_item_once() {
  std::array<bool, TRAY_MENU_ITEMS.size()> made{};
  for (std::string_view id : CREATION_ORDER) {
    std::size_t at = item_index(id);
    if (at == TRAY_MENU_ITEMS.size() || made[at]) return false;
    made[at] = true;
  }
  return true;
}
static_assert(creates_every_item_once());

// Toggle entries start in their item's checked state, and every entry is created enabled.
hostkit::Result<hostkit::MenuItem> make_item(const hostkit::AppRef& app, const TrayItem& item) {
  std::string id(item.id);
  std::string label(item.label);
  if (item.kind == TrayItemKind::toggle) {
    auto entry = hostkit::new_toggle_menu_entry(app, std::move(id), std::move(label), true,
                                                item.checked, std::nullopt);
    if (!entry) return std::unexpected(entry.error());
    return *entry;
  }
  auto entry = hostkit::new_menu_entry(app, std::move(id), std::move(label), true, std::nullopt);
  if (!entry) return std::unexpected(entry.error());
  return *entry;
}

// The default argument captures the caller's location, so a failed launch stops the program
// reporting where open_in_browser was called from.
void open_in_browser(std::string address,
                     std::source_location where = std::source_location::current()) {
  auto launched = hostkit::launch_program(hostkit::BROWSER_OPENER, {std::move(address)});
  if (!launched) {
    hostkit::fatal_stop(fmt::format("cannot start {}: {}", hostkit::BROWSER_OPENER,
                                    hostkit::error_text(launched.error())),
                        where);
  }
}

void open_official_website(const hostkit::AppRef& app) { open_in_browser(site_base_url(app)); }

void open_contact_us(const hostkit::AppRef&) { open_in_browser(SERVICE_URL); }

// Only ever turns full screen on; F11 and Esc turn it off.
void enter_full_screen(const hostkit::AppRef& app) {
  hostkit::AppWindow window = find_main_window(app);
  auto maximizable = hostkit::is_window_maximizable(window);
  // Nothing happens while the window is not maximizable or its state cannot be read. The page-load
  // hook makes it maximizable only on game server pages.
  if (!maximizable || !*maximizable) return;
  hostkit::value_or_stop(hostkit::set_window_fullscreen(window, true));
}

void switch_mute(const hostkit::AppRef& app) {
  hostkit::AppWindow window = find_main_window(app);
  // Best effort: a view that cannot take the action keeps its sound as it is.
  (void)hostkit::with_native_view(hostkit::window_page_view(window), toggle_mute);
}

void reload_page(const hostkit::AppRef& app) {
  hostkit::AppWindow window = find_main_window(app);
  hostkit::value_or_stop(
      hostkit::run_page_script(hostkit::window_page_view(window), std::string(RELOAD_SCRIPT)));
}

// The box runs as a task so that it never blocks the event loop.
void open_help(const hostkit::AppRef& app) {
  // The app reference is copied into the task, which can outlive this call.
  hostkit::detach_task(hostkit::spawn_task([clone = app] { show_help_dialog(clone); }));
}

void quit(const hostkit::AppRef& app) { hostkit::exit_app(app, 0); }

struct MenuAction {
  std::string_view id;
  void (*run)(const hostkit::AppRef&);
};

// Must list the actions in the same order as TRAY_MENU_ITEMS, position by position, which
// acts_on_every_item checks at compile time.
constexpr std::array<MenuAction, TRAY_MENU_ITEMS.size()> MENU_ACTIONS{{
    {"official_website", open_official_website},
    {"contact_us", open_contact_us},
    {"full_screen", enter_full_screen},
    {"mute", switch_mute},
    {"refresh", reload_page},
    {"help", open_help},
    {"quit", quit},
}};

constexpr bool acts_on_every_item() {
  for (std::size_t at = 0; at < TRAY_MENU_ITEMS.size(); ++at) {
    if (MENU_ACTIONS[at].id != TRAY_MENU_ITEMS[at].id) return false;
  }
  return true;
}
static_assert(acts_on_every_item());

// One read-modify-write that negates the flag; gives the old value.
bool flip(std::atomic<bool>& flag) {
  bool old = flag.load();
  // compare_exchange_weak reloads `old` on any failure, including a spurious one, so the loop
  // retries until the negation lands on the value it read.
  while (!flag.compare_exchange_weak(old, !old)) {
  }
  return old;
}

}  // namespace

hostkit::Result<void> create_tray(const hostkit::AppRef& app) {
  // Filled in CREATION_ORDER but indexed by menu position, so moving the items out below yields
  // them in menu order. creates_every_item_once guarantees that each slot is set before it is
  // dereferenced.
  std::array<std::optional<hostkit::MenuItem>, TRAY_MENU_ITEMS.size()> made;
  for (std::string_view id : CREATION_ORDER) {
    std::size_t at = item_index(id);
    auto item = make_item(app, TRAY_MENU_ITEMS[at]);
    if (!item) return std::unexpected(item.error());  // the entries made so far go with `made`
    made[at] = *std::move(item);
  }
  std::vector<hostkit::MenuItem> items;
  for (auto& item : made) items.push_back(*std::move(item));
  auto menu = hostkit::new_tray_menu(app, std::move(items));
  if (!menu) return std::unexpected(menu.error());

  hostkit::TraySpec tray_spec = hostkit::new_tray_spec(std::string(TRAY_ID));
  tray_spec =
      hostkit::set_tray_tooltip(std::move(tray_spec), hostkit::app_identity(app).description);
  auto icon = hostkit::app_default_icon(app);
  if (!icon) hostkit::fatal_stop("the application has no default window icon");
  tray_spec = hostkit::set_tray_image(
      std::move(tray_spec), hostkit::RgbaImage{.width = icon->width,
                                               .height = icon->height,
                                               .rgba = {icon->rgba.begin(), icon->rgba.end()}});
  tray_spec = hostkit::set_tray_menu(std::move(tray_spec), *std::move(menu));
  // The menu opens on right click only. A left click goes to handle_tray_pointer_event, which
  // brings the window back.
  tray_spec = hostkit::set_menu_on_left_click(std::move(tray_spec), false);
  tray_spec = hostkit::set_tray_menu_handler(std::move(tray_spec), handle_tray_menu_event);
  tray_spec = hostkit::set_tray_pointer_handler(std::move(tray_spec), handle_tray_pointer_event);
  // The game runs on without a tray icon when the desktop cannot show one.
  (void)hostkit::build_tray_icon(std::move(tray_spec), app);
  // Reports success even when build_tray_icon failed.
  return {};
}

void handle_tray_menu_event(const hostkit::AppRef& app, const hostkit::MenuClick& click) {
  for (const MenuAction& action : MENU_ACTIONS) {
    // An id with no action is ignored.
    if (action.id == click.id) return action.run(app);
  }
}

std::string site_base_url(const hostkit::AppRef& app) {
  const auto& windows = hostkit::app_settings(app).windows;
  if (windows.empty()) hostkit::fatal_stop("the window table is empty");
  // For example, a start address ending in /qvrn/client/login.php becomes one ending in /qvrn/.
  // replace_all removes every occurrence, not only the last.
  return replace_all(hostkit::start_url_text(windows.front().start_url), "client/login.php", "");
}

void handle_tray_pointer_event(const hostkit::AppRef& app, const hostkit::TrayPointerEvent& event) {
  // Only a left-button release acts; presses, other buttons and other event kinds are ignored.
  const auto* click = std::get_if<hostkit::TrayClick>(&event);
  if (!click || click->button != hostkit::PointerButton::left ||
      click->phase != hostkit::ButtonPhase::up) {
    return;
  }
  auto window = hostkit::find_window(app, MAIN_WINDOW_LABEL);
  // Unlike find_main_window, this handler ignores a missing window instead of stopping.
  if (!window) return;
  // Best effort: the player can click again.
  (void)hostkit::show_window(*window);
  (void)hostkit::focus_window(*window);
}

void toggle_mute(hostkit::NativeViewHandle handle) {
  // flip returns the old flag, so muted holds the new one. For example, with MUTED false, flip
  // gives false and leaves MUTED true, so muted is true.
  bool muted = !flip(MUTED);
  auto control = hostkit::mute_control(handle);
  if (!control) {
    hostkit::fatal_stop(
        fmt::format("the web view has no mute control: {}", hostkit::error_text(control.error())));
  }
  // Ignored: the flag has flipped anyway and the next choice tries again.
  (void)hostkit::set_view_muted(*control, muted);
}

// Runs on a task thread, not the event loop, so the blocking box holds up only that thread.
void show_help_dialog(hostkit::AppRef app) {
  auto service = hostkit::dialog_service(app);
  hostkit::MessageBoxRequest box = hostkit::new_message_box(*service, std::string(HELP_TEXT));
  box = hostkit::set_box_kind(std::move(box), hostkit::MessageBoxKind::information);
  box = hostkit::set_box_title(std::move(box), std::string(HELP_TITLE));
  // The answer does not matter: the box only informs.
  (void)hostkit::show_message_box_blocking(box);
}

}  // namespace quorvane
