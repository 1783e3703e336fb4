// Headless tray: icons, menus and entries are records that the test API reads and drives.
#include <map>

#include "desktop_state.hpp"
#include "hostkit_headless/tray.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"
#include "seam/tray.hpp"

namespace hostkit {
namespace {

// `creation` is kept as given. `menu_openings` counts presses that opened the menu, and removal
// sets `removed` instead of erasing, so tray() still reports the icon.
struct IconRecord {
  backend::TrayIconId native = 0;
  backend::TrayIconCreation creation;
  int menu_openings = 0;
  bool removed = false;
};

// Loop thread only, like the seam functions that fill it and the events it sends.
struct Trays {
  // Entries, menus and icons all take their ids from the one `next_id`, so an id names at most one
  // object of any kind, and 0 names none.
  std::map<backend::MenuEntryId, headless::MenuEntryRecord> entries;
  std::map<backend::TrayMenuId, std::vector<backend::MenuEntryId>> menus;
  std::vector<IconRecord> icons;  // in creation order
  // Not reset: handles of an earlier application may release their objects late.
  std::uint64_t next_id = 1;
};

Trays& trays() {
  static auto* instance = new Trays;
  return *instance;
}

// The last icon built with the id.
IconRecord* icon_of(std::string_view id) {
  auto& icons = trays().icons;
  // Newest first: an icon "a" created, removed and created again resolves to the second creation.
  for (auto at = icons.rbegin(); at != icons.rend(); ++at) {
    if (at->creation.id == id) return &*at;
  }
  return nullptr;
}

// The entries of the icon's menu, or nothing when it has none (or it was released with an
// earlier application).
const std::vector<backend::MenuEntryId>* menu_entries(const IconRecord& icon) {
  // An icon whose menu was released has a menu id that no longer finds anything, so it reports no
  // menu.
  if (!icon.creation.menu) return nullptr;
  auto found = trays().menus.find(*icon.creation.menu);
  return found == trays().menus.end() ? nullptr : &found->second;
}

// Only presses open the menu. A right press opens it whenever the icon has a menu; a left press
// opens it only when menu_on_left_click is set. For example, a left press on an icon with a menu
// but without the flag gives false.
bool opens_menu(const IconRecord& icon, const TrayClick& click) {
  if (!icon.creation.menu || click.phase != ButtonPhase::down) return false;
  return click.button == PointerButton::right ||
         (click.button == PointerButton::left && icon.creation.menu_on_left_click);
}

// A nullopt `checked` makes a plain entry with has_check_mark and checked false; a value makes a
// toggle entry with that state. An id is taken only after the failure check passes.
Result<backend::MenuEntryId> add_entry(std::string_view operation,
                                       const backend::MenuEntryCreation& creation,
                                       std::optional<bool> checked) {
  if (auto failure = headless::injected_failure(operation)) return std::unexpected(*failure);
  backend::MenuEntryId id = trays().next_id++;
  trays().entries[id] = headless::MenuEntryRecord{.id = creation.id,
                                                  .label = creation.label,
                                                  .enabled = creation.enabled,
                                                  .accelerator = creation.accelerator,
                                                  .has_check_mark = checked.has_value(),
                                                  .checked = checked.value_or(false)};
  return id;
}

}  // namespace

namespace backend {

Result<MenuEntryId> create_menu_entry(const MenuEntryCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return add_entry("create_menu_entry", creation, std::nullopt);
}

Result<MenuEntryId> create_toggle_menu_entry(const MenuEntryCreation& creation, bool checked) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return add_entry("create_toggle_menu_entry", creation, checked);
}

// An unknown or released entry is ignored.
void set_menu_entry_checked(MenuEntryId entry, bool checked) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto found = trays().entries.find(entry); found != trays().entries.end()) {
    found->second.checked = checked;
  }
}

void release_menu_entry(MenuEntryId entry) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  trays().entries.erase(entry);
}

// Stores the entry ids as given, in order; tray() later reads each one from `entries`.
Result<TrayMenuId> create_tray_menu(std::span<const MenuEntryId> entries) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("create_tray_menu")) {
    return std::unexpected(*failure);
  }
  TrayMenuId id = trays().next_id++;
  trays().menus[id] = {entries.begin(), entries.end()};
  return id;
}

void release_tray_menu(TrayMenuId menu) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  trays().menus.erase(menu);
}

// Appended, so `icons` keeps creation order for icon_of's newest-first search.
Result<TrayIconId> create_tray_icon(const TrayIconCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("create_tray_icon")) {
    return std::unexpected(*failure);
  }
  TrayIconId id = trays().next_id++;
  trays().icons.push_back(IconRecord{.native = id, .creation = creation});
  return id;
}

// Only marks the icon; its menu and entries stay in their maps.
void remove_tray_icon(TrayIconId icon) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  for (IconRecord& record : trays().icons) {
    if (record.native == icon) record.removed = true;
  }
}

}  // namespace backend

namespace headless {

// A snapshot built from the live maps, so a check changed by set_menu_entry_checked shows up.
// `menu` stays nullopt without a menu or when the menu was released.
std::optional<TrayRecord> tray(std::string_view id) {
  const IconRecord* icon = icon_of(id);
  if (!icon) return std::nullopt;
  TrayRecord record{.id = icon->creation.id,
                    .tooltip = icon->creation.tooltip,
                    .image = icon->creation.image,
                    .menu = std::nullopt,
                    .menu_on_left_click = icon->creation.menu_on_left_click,
                    .menu_openings = icon->menu_openings,
                    .removed = icon->removed};
  if (const auto* entries = menu_entries(*icon)) {
    record.menu.emplace();
    for (backend::MenuEntryId entry : *entries) record.menu->push_back(trays().entries.at(entry));
  }
  return record;
}

// Counts entries not yet released, including those of an earlier application until forget_trays
// clears them.
std::size_t live_menu_entries() { return trays().entries.size(); }

// An unknown or removed icon gets nothing. Only a TrayClick can count a menu opening, but every
// event variant is then forwarded.
void send_tray_pointer(std::string_view tray_id, TrayPointerEvent event) {
  IconRecord* icon = icon_of(tray_id);
  if (!icon || icon->removed) return;
  const auto* click = std::get_if<TrayClick>(&event);
  if (click && opens_menu(*icon, *click)) ++icon->menu_openings;
  backend::events::tray_pointer(icon->native, event);
}

// Only the down half can open the menu, so one right click adds exactly one to menu_openings.
void click_tray(std::string_view tray_id, PointerButton button) {
  send_tray_pointer(tray_id, TrayClick{button, ButtonPhase::down});
  send_tray_pointer(tray_id, TrayClick{button, ButtonPhase::up});
}

// Matches on the entry's own id string; with duplicates the last match in menu order wins. Backend
// ids start at 1, so 0 can stand for "none found".
bool choose_menu_entry(std::string_view tray_id, std::string_view entry_id) {
  IconRecord* icon = icon_of(tray_id);
  const auto* entries = icon ? menu_entries(*icon) : nullptr;
  if (!entries || icon->removed) return false;
  backend::MenuEntryId chosen = 0;
  for (backend::MenuEntryId entry : *entries) {
    if (trays().entries.at(entry).id == entry_id) chosen = entry;
  }
  if (chosen == 0) return false;
  backend::events::tray_menu_chosen(icon->native, chosen);
  return true;
}

// `next_id` survives, so ids released late by an earlier application never collide with new ones.
void forget_trays() {
  trays().entries.clear();
  trays().menus.clear();
  trays().icons.clear();
}

}  // namespace headless
}  // namespace hostkit
