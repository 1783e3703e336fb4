/*
 * Keeps, per application, which page-made menu shows where (each window's bar, the application
 * menu, each window's last popup), turns a menu tree into backend entries, and acts on a chosen
 * entry. The displays live in an application service that displays_of creates on first use and
 * ties once to the end of documents, so a page's menus leave with its document. Every change to
 * what shows goes through push_window_bar or push_every_bar. A choice is looked up in the same
 * budgeted view of the tree that was shown, then runs a standard action or the page's callback.
 */
#include "core/menus.hpp"

#include <fmt/format.h>

#include <map>

#include "core/dispatch.hpp"
#include "core/documents.hpp"
#include "core/page_events.hpp"
#include "core/window_actions.hpp"
#include "hostkit/app.hpp"
#include "hostkit/message_box.hpp"
#include "hostkit/task.hpp"
#include "hostkit/window.hpp"
#include "seam/events.hpp"
#include "seam/menus.hpp"

namespace hostkit::core {
namespace {

// Where the menus of pages show. Loop thread only.
struct MenuDisplays {
  // Menus set for single windows; in that window's bar they take precedence over app_menu.
  std::map<backend::WindowId, std::shared_ptr<MenuObject>> window_menus;
  std::shared_ptr<MenuObject> app_menu;
  // The menu last popped up in each window: its choices come later.
  std::map<backend::WindowId, std::shared_ptr<MenuObject>> popups;
  // Callbacks from on_menus_changed, run after every bar has been pushed again.
  std::vector<std::function<void()>> refreshers;
  // Set once the document-gone hook is added, so the hook is never added twice.
  bool tied = false;
};

// Default labels for standard entries left without text; the separator and the entries that never
// show here get an empty label.
const char* standard_text(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::copy:
      return "Copy";
    case PredefinedItem::cut:
      return "Cut";
    case PredefinedItem::paste:
      return "Paste";
    case PredefinedItem::select_all:
      return "Select All";
    case PredefinedItem::undo:
      return "Undo";
    case PredefinedItem::redo:
      return "Redo";
    case PredefinedItem::minimize:
      return "Minimize";
    case PredefinedItem::maximize:
      return "Maximize";
    case PredefinedItem::fullscreen:
      return "Toggle Full Screen";
    case PredefinedItem::hide:
      return "Hide";
    case PredefinedItem::close_window:
      return "Close Window";
    case PredefinedItem::quit:
      return "Quit";
    case PredefinedItem::about:
      return "About";
    default:
      return "";
  }
}

// Entries of another desktop's application menu are skipped when showing and when searching, so
// they use no budget.
bool shows_here(const MenuObject& object) {
  if (object.menu_kind != MenuKind::predefined) return true;
  switch (object.predefined) {
    case PredefinedItem::services:
    case PredefinedItem::hide_others:
    case PredefinedItem::show_all:
    case PredefinedItem::bring_all_to_front:
      return false;
    default:
      return true;
  }
}

backend::MenuNode node_of(const MenuObject& object) {
  // rid becomes the backend key, which is how find_path later finds the chosen entry.
  backend::MenuNode node{.key = object.rid, .text = object.text, .enabled = object.enabled};
  switch (object.menu_kind) {
    case MenuKind::menu:
    case MenuKind::submenu:
      node.kind = backend::MenuNodeKind::submenu;
      break;
    case MenuKind::check:
      node.kind = backend::MenuNodeKind::check;
      node.checked = object.checked;
      break;
    case MenuKind::predefined:
      if (object.predefined == PredefinedItem::separator)
        node.kind = backend::MenuNodeKind::separator;
      // Text the page gave wins over the standard label.
      if (node.text.empty()) node.text = standard_text(object.predefined);
      break;
    default:
      break;
  }
  node.accelerator = object.accelerator;
  node.icon = object.icon;
  return node;
}

// Depth first, within the budget of entries left.
void add_entries(const MenuObject& menu, std::vector<backend::MenuNode>& into,
                 std::size_t& budget) {
  for (const auto& child : menu.children) {
    // Each entry is counted before its children, so a deeply nested or widely shared submenu stops
    // at one overall budget, not a budget per level.
    if (budget == 0) return;
    if (!shows_here(*child)) continue;
    --budget;
    into.push_back(node_of(*child));
    // Children go into the node just pushed, which keeps the tree's shape.
    if (child->holds_items()) add_entries(*child, into.back().children, budget);
  }
}

// The path of objects from the top's entries down to the one with the key, within what
// shows of the menu.
bool find_path(const MenuObject& menu, backend::MenuItemKey key, std::vector<MenuObject*>& path,
               std::size_t& budget) {
  // Walks in the same order, with the same skipping and budget, as add_entries, so a key is found
  // only if its entry was among those shown.
  for (const auto& child : menu.children) {
    if (budget == 0) return false;
    if (!shows_here(*child)) continue;
    --budget;
    path.push_back(child.get());
    // The first match in depth-first order wins; for a shared submenu, the path is that of its
    // first appearance.
    if (child->rid == key) return true;
    if (child->holds_items() && find_path(*child, key, path, budget)) return true;
    // Backtrack, because this child's subtree did not hold the key.
    path.pop_back();
  }
  return false;
}

void push_window_bar(MenuDisplays& displays, backend::WindowId window) {
  auto own = displays.window_menus.find(window);
  // The window's own menu wins; otherwise the application menu is used, which may be null.
  const auto& menu = own != displays.window_menus.end() ? own->second : displays.app_menu;
  std::optional<std::vector<backend::MenuNode>> bar;
  if (menu) bar = shown_entries(*menu);
  (void)backend::set_window_menu(window, std::move(bar));  // a closing window shows none
}

// Copies the ids under the app mutex, so the bars are pushed without holding it.
std::vector<backend::WindowId> open_windows(AppState& app) {
  std::vector<backend::WindowId> windows;
  std::lock_guard lock(app.mutex);
  for (const auto& window : app.windows) windows.push_back(window->id);
  return windows;
}

void push_every_bar(AppState& app, MenuDisplays& displays) {
  for (backend::WindowId window : open_windows(app)) {
    // Windows with no menu of either kind are left untouched.
    if (displays.window_menus.contains(window) || displays.app_menu)
      push_window_bar(displays, window);
  }
}

MenuDisplays& displays_of(AppState& app) {
  auto displays = find_or_provide_service<MenuDisplays>(app);
  if (!displays->tied) {
    displays->tied = true;
    // A document's menus go with it, wherever they show.
    add_document_gone_hook(app, [&app, weak = std::weak_ptr(displays)](backend::WindowId view) {
      auto held = weak.lock();
      if (!held) return;
      held->popups.erase(view);
      bool own_gone = held->window_menus.erase(view) > 0;
      // The application menu is dropped only when the ended document made it; a menu made by
      // another page stays.
      if (held->app_menu && held->app_menu->owner == view) {
        held->app_menu.reset();
        // Windows that showed it show their own menu now, or none.
        for (backend::WindowId window : open_windows(app)) push_window_bar(*held, window);
      } else if (own_gone) {
        push_window_bar(*held, view);  // the application menu again, if there is one
      }
    });
  }
  return *displays;
}

void show_about(AppState& app, const MenuObject& item, backend::WindowId window) {
  const AppIdentity& identity = app.context.identity;
  std::string name = item.about.name.value_or(identity.name);
  std::string message = name;
  if (auto version = item.about.version) message += " " + *version;
  if (item.about.comments) message += "\n\n" + *item.about.comments;
  if (item.about.copyright) message += "\n\n" + *item.about.copyright;
  std::optional<AppWindow> parent;
  // The box gets a parent only while the window still exists.
  if (auto shown_in = window_by_id(app, window)) parent = AppWindow(shown_in);
  MessageBoxRequest box{.message = message, .title = "About " + name, .parent = parent};
  // The box waits on a worker, so the loop runs on while it is open.
  detach_task(spawn_task([box] { (void)show_message_box_blocking(box); }));
}

// The entry acts on the window it was chosen in, whichever page made it.
void do_standard_work(AppState& app, const MenuObject& item, backend::WindowId window) {
  using backend::EditCommand;
  // Backend failures are ignored, because a menu choice has no caller to report them to.
  auto edit = [&](EditCommand command) { (void)backend::run_edit_command(window, command); };
  switch (item.predefined) {
    case PredefinedItem::copy:
      return edit(EditCommand::copy);
    case PredefinedItem::cut:
      return edit(EditCommand::cut);
    case PredefinedItem::paste:
      return edit(EditCommand::paste);
    case PredefinedItem::select_all:
      return edit(EditCommand::select_all);
    case PredefinedItem::undo:
      return edit(EditCommand::undo);
    case PredefinedItem::redo:
      return edit(EditCommand::redo);
    case PredefinedItem::minimize:
      (void)backend::minimize_window(window);
      return;
    case PredefinedItem::maximize:
      (void)toggle_maximized(window);
      return;
    case PredefinedItem::fullscreen: {
      // When the fullscreen state cannot be read, nothing is toggled.
      auto fullscreen = backend::is_window_fullscreen(window);
      if (fullscreen) (void)backend::set_window_fullscreen(window, !*fullscreen);
      return;
    }
    case PredefinedItem::hide:
      (void)backend::hide_window(window);
      return;
    case PredefinedItem::close_window:
      // Goes the same way as a close that the desktop requested, so the window's usual close
      // handling applies.
      return backend::events::close_requested(window);
    case PredefinedItem::quit:
      return exit_app(AppRef(current_app()), 0);
    case PredefinedItem::about:
      return show_about(app, item, window);
    default:
      return;
  }
}

// Returns false only when no shown entry has the key; true means the choice was taken, even if it
// did nothing.
bool item_chosen(AppState& app, const std::shared_ptr<MenuObject>& top, backend::MenuItemKey key,
                 backend::WindowId window) {
  std::vector<MenuObject*> path;
  // A fresh budget equal to the one shown_entries uses makes the search see exactly what
  // shown_entries would show now.
  std::size_t budget = MAX_SHOWN_ENTRIES;
  if (!top || !find_path(*top, key, path, budget)) return false;
  MenuObject& item = *path.back();
  // A disabled entry, or a menu or submenu heading, takes the choice without running any callback.
  if (!item.enabled || item.holds_items()) return true;
  if (item.menu_kind == MenuKind::predefined) {
    do_standard_work(app, item, window);
    return true;
  }
  if (item.menu_kind == MenuKind::check) {
    // The mark flips first, so the page already reads the new state.
    item.checked = !item.checked;
    menus_changed(app);
  }
  // The item's own handler wins; otherwise the top menu's handler covers everything inside it. The
  // callback runs in the view of the page that made the top menu, with the item's id as its
  // payload.
  std::optional<std::uint64_t> handler = item.handler ? item.handler : top->handler;
  if (handler) run_page_callback(top->owner, *handler, nlohmann::json(item.id));
  return true;
}

}  // namespace

// The item kind, and any kind not named here, reports "menu item".
std::string_view MenuObject::kind() const {
  switch (menu_kind) {
    case MenuKind::menu:
      return "menu";
    case MenuKind::submenu:
      return "submenu";
    case MenuKind::check:
      return "check menu item";
    case MenuKind::icon:
      return "icon menu item";
    case MenuKind::predefined:
      return "predefined menu item";
    default:
      return "menu item";
  }
}

// Each call starts a fresh budget, so every display gets up to MAX_SHOWN_ENTRIES entries of its
// own.
std::vector<backend::MenuNode> shown_entries(const MenuObject& menu) {
  std::vector<backend::MenuNode> entries;
  std::size_t budget = MAX_SHOWN_ENTRIES;
  add_entries(menu, entries, budget);
  return entries;
}

void menus_changed(AppState& app) {
  MenuDisplays& displays = displays_of(app);
  push_every_bar(app, displays);
  // Iterates over a copy, so a refresher that registers another refresher does not invalidate the
  // loop.
  for (const auto& refresh : std::vector(displays.refreshers)) refresh();
}

void on_menus_changed(AppState& app, std::function<void()> refresh) {
  displays_of(app).refreshers.push_back(std::move(refresh));
}

void set_window_menu(AppState& app, backend::WindowId window, std::shared_ptr<MenuObject> menu) {
  MenuDisplays& displays = displays_of(app);
  if (menu) {
    displays.window_menus[window] = std::move(menu);
  } else {
    // A null menu drops the window's own menu, so its bar falls back to the application menu.
    displays.window_menus.erase(window);
  }
  push_window_bar(displays, window);
}

void set_app_menu(AppState& app, std::shared_ptr<MenuObject> menu) {
  MenuDisplays& displays = displays_of(app);
  displays.app_menu = std::move(menu);
  push_every_bar(app, displays);
}

Result<void> popup_menu(AppState& app, backend::WindowId window, std::shared_ptr<MenuObject> menu,
                        std::optional<backend::MenuPosition> at) {
  // The menu must not be null, since it is dereferenced. Only a popup the backend showed replaces
  // the window's remembered popup; after a failed popup, the earlier one can still be chosen from.
  auto shown = backend::popup_menu(window, shown_entries(*menu), at);
  if (shown) displays_of(app).popups[window] = std::move(menu);
  return shown;
}

bool menu_item_chosen(AppState& app, const std::shared_ptr<MenuObject>& top,
                      backend::MenuItemKey key) {
  // A page shows only its own menus outside its window, so the page's window is the one.
  return item_chosen(app, top, key, top ? top->owner : 0);
}

void menu_item_chosen_in_window(AppState& app, backend::WindowId window, backend::MenuItemKey key) {
  auto& displays = displays_of(app);
  auto popup = displays.popups.find(window);
  // The popup is tried first, so a key it shows never reaches the bar, even if the bar holds the
  // same key.
  if (popup != displays.popups.end() && item_chosen(app, popup->second, key, window)) return;
  auto own = displays.window_menus.find(window);
  // With neither a window menu nor an application menu, item_chosen gets null and does nothing.
  item_chosen(app, own != displays.window_menus.end() ? own->second : displays.app_menu, key,
              window);
}

}  // namespace hostkit::core
