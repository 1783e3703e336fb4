// The tray seam on the Linux desktop: entries and menus are records here, and each icon is a
// StatusNotifierItem on the session bus that exports its menu.
#include "seam/tray.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "seam/events.hpp"
#include "seam/loop_thread.hpp"
#include "status_notifier_item.hpp"

namespace hostkit {
namespace gtk {
namespace {

// The record of one menu entry; only entries made as toggles start with toggle set, and their
// check mark changes only through set_menu_entry_checked.
struct Entry {
  std::string label;
  bool enabled = true;
  bool toggle = false;
  bool checked = false;
};

// The menu id kept here is the one the icon was created with; set_menu_entry_checked reads it to
// find which icons show a changed entry.
struct Icon {
  std::unique_ptr<StatusNotifierItem> item;
  std::optional<backend::TrayMenuId> menu;
};

// One counter numbers entries, menus and icons alike, so an id is never reused across kinds:
// entry, entry, menu, icon take 1, 2, 3, 4. Menus hold entry ids, not entries, so a released entry
// stays listed by id.
struct Trays {
  std::map<backend::MenuEntryId, Entry> entries;
  std::map<backend::TrayMenuId, std::vector<backend::MenuEntryId>> menus;
  std::map<backend::TrayIconId, Icon> icons;
  std::uint64_t next_id = 1;
};

// Made on first use and never destroyed; every access asserts the loop thread.
Trays& trays() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  static auto* instance = new Trays;
  return *instance;
}

backend::MenuEntryId add_entry(const backend::MenuEntryCreation& creation, bool toggle,
                               bool checked) {
  backend::MenuEntryId id = trays().next_id++;
  trays().entries[id] = Entry{
      .label = creation.label, .enabled = creation.enabled, .toggle = toggle, .checked = checked};
  return id;
}

// Gives nullptr both for no menu and for a menu id that has been released.
const std::vector<backend::MenuEntryId>* entries_of(std::optional<backend::TrayMenuId> menu) {
  auto found = menu ? trays().menus.find(*menu) : trays().menus.end();
  return found == trays().menus.end() ? nullptr : &found->second;
}

// The menu's entries take the ids 1, 2, … from top to bottom; released ones show nothing.
std::optional<DbusMenuLayout> layout_of(std::optional<backend::TrayMenuId> menu) {
  const auto* entries = entries_of(menu);
  if (!entries) return std::nullopt;
  // Slot 0 is the root and lists its children by slot number.
  DbusMenuLayout layout(1);
  for (backend::MenuEntryId id : *entries) {
    auto found = trays().entries.find(id);
    // The slot is pushed before the lookup so that slot N is always the menu's Nth entry, even for
    // a released one; chosen maps N back by that. Menu [5, 9, 7] with 9 released gives slots root,
    // 5, empty, 7 and root children [1, 3].
    layout.push_back({});
    if (found == trays().entries.end()) continue;
    const Entry& entry = found->second;
    layout.back() = DbusMenuItem{.label = entry.label,
                                 .enabled = entry.enabled,
                                 .toggle = entry.toggle,
                                 .checked = entry.checked};
    layout.front().children.push_back(static_cast<std::int32_t>(layout.size() - 1));
  }
  return layout;
}

}  // namespace
}  // namespace gtk

namespace backend {

// Accelerators are not passed on: the tray hosts' menus take no keys.
Result<MenuEntryId> create_menu_entry(const MenuEntryCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Plain entries are never toggles and start unchecked.
  return gtk::add_entry(creation, false, false);
}

Result<MenuEntryId> create_toggle_menu_entry(const MenuEntryCreation& creation, bool checked) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::add_entry(creation, true, checked);
}

// An unknown entry id is ignored. Each icon whose menu lists the entry is sent its whole layout
// again, not just the one item.
void set_menu_entry_checked(MenuEntryId entry, bool checked) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto found = gtk::trays().entries.find(entry);
  if (found == gtk::trays().entries.end()) return;
  found->second.checked = checked;
  for (auto& [id, icon] : gtk::trays().icons) {
    const auto* entries = gtk::entries_of(icon.menu);
    if (entries && std::ranges::find(*entries, entry) != entries->end()) {
      (void)icon.item->update_menu(gtk::layout_of(icon.menu));
    }
  }
}

void release_menu_entry(MenuEntryId entry) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // The id stays in any menu that lists it; later layouts show an empty slot there, and icons are
  // not refreshed here.
  gtk::trays().entries.erase(entry);
}

Result<TrayMenuId> create_tray_menu(std::span<const MenuEntryId> entries) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  TrayMenuId id = gtk::trays().next_id++;
  // The ids are copied as given, without checking that they exist.
  gtk::trays().menus[id] = {entries.begin(), entries.end()};
  return id;
}

void release_tray_menu(TrayMenuId menu) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Icons made with this menu keep its id; from then on layout_of gives no menu and chosen reports
  // nothing for them.
  gtk::trays().menus.erase(menu);
}

Result<TrayIconId> create_tray_icon(const TrayIconCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // The id is taken before the item is made, so a failed creation uses up a number.
  TrayIconId id = gtk::trays().next_id++;
  gtk::TrayLook look{.id = creation.id,
                     .tooltip = creation.tooltip,
                     .image = creation.image,
                     .menu_on_left_click = creation.menu_on_left_click};
  // Both reports capture the icon id by value; chosen also captures the menu id and looks the menu
  // up when a choice arrives. Item 2 of menu [5, 7, 8] reports entry 7; item 0, the root, or a
  // number past the end reports nothing.
  gtk::TrayReports reports{
      .pointer = [id](TrayPointerEvent event) { events::tray_pointer(id, event); },
      .chosen =
          [id, menu = creation.menu](std::int32_t item) {
            const auto* entries = gtk::entries_of(menu);
            if (entries && item >= 1 && static_cast<std::size_t>(item) <= entries->size()) {
              events::tray_menu_chosen(id, (*entries)[static_cast<std::size_t>(item) - 1]);
            }
          },
  };
  auto item = gtk::StatusNotifierItem::create(std::move(look), gtk::layout_of(creation.menu),
                                              std::move(reports));
  if (!item) return std::unexpected(item.error());
  gtk::trays().icons[id] = gtk::Icon{*std::move(item), creation.menu};
  return id;
}

void remove_tray_icon(TrayIconId icon) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Erasing destroys the item, whose destructor takes it off the bus.
  gtk::trays().icons.erase(icon);
}

}  // namespace backend
}  // namespace hostkit
