// Headless menus and page tray icons: what the core handed over, kept for the test API.
#include <map>
#include <mutex>

#include "desktop_state.hpp"
#include "hostkit_headless/menus.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit {
namespace {

// One per window id. `bar` is nullopt without a menu bar. `popups` keeps every popup ever shown,
// and `popup_open` says whether the last one still takes choices.
struct WindowMenus {
  std::optional<std::vector<backend::MenuNode>> bar;
  std::vector<headless::PopupRecord> popups;
  bool popup_open = false;
  std::vector<backend::EditCommand> edits;
  bool minimized = false;
};

// `native` is the id handed back to the core. Removal only sets the record's flag, so page_tray
// can still report a removed icon.
struct PageTray {
  backend::PageTrayId native = 0;
  headless::PageTrayRecord record;
};

// The mutex guards all of it. Entries in `windows` are made on first use through operator[].
// `next_tray` starts at 1 and forget_menus leaves it alone, so tray ids are never reused.
struct Menus {
  std::mutex mutex;
  std::map<backend::WindowId, WindowMenus> windows;
  std::vector<PageTray> trays;  // in the order shown
  backend::PageTrayId next_tray = 1;
};

Menus& menus() {
  static auto* instance = new Menus;
  return *instance;
}

// Depth-first, with each node checked before its children and the children before later siblings.
// The first match in that order wins.
const backend::MenuNode* find_node(const std::vector<backend::MenuNode>& nodes,
                                   backend::MenuItemKey key) {
  for (const backend::MenuNode& node : nodes) {
    if (node.key == key) return &node;
    if (const auto* inside = find_node(node.children, key)) return inside;
  }
  return nullptr;
}

// Only an existing, enabled item that is neither a submenu nor a separator can be chosen.
bool choosable(const std::vector<backend::MenuNode>& nodes, backend::MenuItemKey key) {
  const backend::MenuNode* node = find_node(nodes, key);
  return node && node->enabled && node->kind != backend::MenuNodeKind::submenu &&
         node->kind != backend::MenuNodeKind::separator;
}

// Searches newest first, so when an id was shown twice the later record wins even if it was
// removed. Callers hold the mutex.
PageTray* tray_of(std::string_view id) {
  auto& trays = menus().trays;
  for (auto at = trays.rbegin(); at != trays.rend(); ++at) {
    if (at->record.look.id == id) return &*at;
  }
  return nullptr;
}

// The injected failure is checked first, then the window must have a record, whose error is passed
// on. Only then is the window's entry, made on demand, changed under the mutex.
Result<void> on_window(std::string_view operation, backend::WindowId window,
                       const std::function<void(WindowMenus&)>& change) {
  if (auto failure = headless::injected_failure(operation)) return std::unexpected(*failure);
  auto record = headless::record_of(window);
  if (!record) return std::unexpected(record.error());
  std::lock_guard lock(menus().mutex);
  change(menus().windows[window]);
  return {};
}

}  // namespace

namespace backend {

// A nullopt bar takes the menu bar away; window_menu then reports nothing.
Result<void> set_window_menu(WindowId window, std::optional<std::vector<MenuNode>> bar) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return on_window("set_window_menu", window,
                   [&](WindowMenus& held) { held.bar = std::move(bar); });
}

// A new popup is appended and marked open even if an earlier one was still open, so choices go to
// the newest.
Result<void> popup_menu(WindowId window, const std::vector<MenuNode>& menu,
                        std::optional<MenuPosition> at) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return on_window("popup_menu", window, [&](WindowMenus& held) {
    held.popups.push_back({menu, at});
    held.popup_open = true;
  });
}

Result<void> run_edit_command(WindowId window, EditCommand command) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return on_window("run_edit_command", window,
                   [&](WindowMenus& held) { held.edits.push_back(command); });
}

Result<void> minimize_window(WindowId window) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return on_window("minimize_window", window, [](WindowMenus& held) { held.minimized = true; });
}

// Ids count up from 1 on each successful call; a call that fails by injection takes no id.
Result<PageTrayId> show_page_tray(const PageTrayLook& look) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("show_page_tray")) return std::unexpected(*failure);
  std::lock_guard lock(menus().mutex);
  PageTrayId id = menus().next_tray++;
  menus().trays.push_back({id, {look, false}});
  return id;
}

// Only a shown, not removed icon changes; an unknown or removed id gets an error.
Result<void> change_page_tray(PageTrayId tray, const PageTrayLook& look) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("change_page_tray"))
    return std::unexpected(*failure);
  std::lock_guard lock(menus().mutex);
  for (PageTray& held : menus().trays) {
    if (held.native == tray && !held.record.removed) {
      held.record.look = look;
      return {};
    }
  }
  return platform_error("the tray icon is gone");
}

// Only marks the icon removed; an unknown id changes nothing, and removing twice is the same as
// once.
void remove_page_tray(PageTrayId tray) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  std::lock_guard lock(menus().mutex);
  for (PageTray& held : menus().trays) {
    if (held.native == tray) held.record.removed = true;
  }
}

}  // namespace backend

namespace headless {

std::optional<std::vector<backend::MenuNode>> window_menu(std::string_view label) {
  std::lock_guard lock(menus().mutex);
  // A window that never had a menu change has no entry and reports nothing.
  auto found = menus().windows.find(id_of(label));
  return found == menus().windows.end() ? std::nullopt : found->second.bar;
}

std::vector<PopupRecord> popups(std::string_view label) {
  std::lock_guard lock(menus().mutex);
  auto found = menus().windows.find(id_of(label));
  return found == menus().windows.end() ? std::vector<PopupRecord>{} : found->second.popups;
}

// The open popup is tried first, then the menu bar. Either way the choice closes the popup: with a
// popup open whose item 7 is disabled and a bar whose item 7 is enabled, 7 is chosen from the bar
// and the popup closes. The event goes out after the lock is released.
bool choose_menu_item(std::string_view label, backend::MenuItemKey key) {
  backend::WindowId window = id_of(label);
  {
    std::lock_guard lock(menus().mutex);
    auto found = menus().windows.find(window);
    if (found == menus().windows.end()) return false;
    WindowMenus& held = found->second;
    bool in_popup = held.popup_open && choosable(held.popups.back().menu, key);
    if (!in_popup && !(held.bar && choosable(*held.bar, key))) return false;
    // A choice closes the popup, as any click does.
    held.popup_open = false;
  }
  backend::events::menu_item_chosen(window, key);
  return true;
}

std::vector<backend::EditCommand> edit_commands(std::string_view label) {
  std::lock_guard lock(menus().mutex);
  auto found = menus().windows.find(id_of(label));
  return found == menus().windows.end() ? std::vector<backend::EditCommand>{} : found->second.edits;
}

bool minimized(std::string_view label) {
  std::lock_guard lock(menus().mutex);
  auto found = menus().windows.find(id_of(label));
  return found != menus().windows.end() && found->second.minimized;
}

std::optional<PageTrayRecord> page_tray(std::string_view id) {
  std::lock_guard lock(menus().mutex);
  const PageTray* tray = tray_of(id);
  if (!tray) return std::nullopt;
  return tray->record;
}

// Removed icons stay in `trays`, so this counts only the ones not removed.
std::size_t shown_page_trays() {
  std::lock_guard lock(menus().mutex);
  return static_cast<std::size_t>(std::ranges::count_if(
      menus().trays, [](const PageTray& tray) { return !tray.record.removed; }));
}

// A press then a release, both sent outside the lock; an unknown or removed icon gets neither.
void click_page_tray(std::string_view id, PointerButton button) {
  backend::PageTrayId native = 0;
  {
    std::lock_guard lock(menus().mutex);
    const PageTray* tray = tray_of(id);
    if (!tray || tray->record.removed) return;
    native = tray->native;
  }
  backend::events::page_tray_pointer(native, TrayClick{button, ButtonPhase::down});
  backend::events::page_tray_pointer(native, TrayClick{button, ButtonPhase::up});
}

// Needs a live icon whose look has a menu holding a choosable item with the key.
bool choose_page_tray_item(std::string_view id, backend::MenuItemKey key) {
  backend::PageTrayId native = 0;
  {
    std::lock_guard lock(menus().mutex);
    const PageTray* tray = tray_of(id);
    if (!tray || tray->record.removed || !tray->record.look.menu ||
        !choosable(*tray->record.look.menu, key)) {
      return false;
    }
    native = tray->native;
  }
  backend::events::page_tray_menu_chosen(native, key);
  return true;
}

// Ids from before stay unused because `next_tray` is not reset.
void forget_menus() {
  std::lock_guard lock(menus().mutex);
  menus().windows.clear();
  menus().trays.clear();
}

}  // namespace headless
}  // namespace hostkit
