// The tray seam on the Linux desktop: entries and menus are records here, and each icon is a
// StatusNotifierItem on the session bus that exports its menu.
#include "seam/tray.hpp"

#include <map>
#include <memory>

#include "seam/loop_thread.hpp"
#include "status_notifier_item.hpp"
#include "tray_menus.hpp"

namespace hostkit {
namespace gtk {
namespace {

struct Trays {
  std::map<backend::MenuEntryId, TrayMenuEntry> entries;
  std::map<backend::TrayMenuId, std::vector<backend::MenuEntryId>> menus;
  std::map<backend::TrayIconId, std::unique_ptr<StatusNotifierItem>> icons;
  std::uint64_t next_id = 1;
};

Trays& trays() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  static auto* instance = new Trays;
  return *instance;
}

backend::MenuEntryId add_entry(const backend::MenuEntryCreation& creation, bool toggle,
                               bool checked) {
  backend::MenuEntryId id = trays().next_id++;
  trays().entries[id] = TrayMenuEntry{
      .label = creation.label, .enabled = creation.enabled, .toggle = toggle, .checked = checked};
  return id;
}

}  // namespace

const TrayMenuEntry* find_tray_menu_entry(backend::MenuEntryId entry) {
  auto found = trays().entries.find(entry);
  return found == trays().entries.end() ? nullptr : &found->second;
}

const std::vector<backend::MenuEntryId>* find_tray_menu(backend::TrayMenuId menu) {
  auto found = trays().menus.find(menu);
  return found == trays().menus.end() ? nullptr : &found->second;
}

}  // namespace gtk

namespace backend {

// Accelerators are not passed on: the tray hosts' menus take no keys.
Result<MenuEntryId> create_menu_entry(const MenuEntryCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::add_entry(creation, false, false);
}

Result<MenuEntryId> create_toggle_menu_entry(const MenuEntryCreation& creation, bool checked) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::add_entry(creation, true, checked);
}

void set_menu_entry_checked(MenuEntryId entry, bool checked) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto found = gtk::trays().entries.find(entry);
  if (found == gtk::trays().entries.end()) return;
  found->second.checked = checked;
  for (const auto& [id, icon] : gtk::trays().icons) icon->menu_entry_changed(entry);
}

void release_menu_entry(MenuEntryId entry) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  gtk::trays().entries.erase(entry);
}

Result<TrayMenuId> create_tray_menu(std::span<const MenuEntryId> entries) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  TrayMenuId id = gtk::trays().next_id++;
  gtk::trays().menus[id] = {entries.begin(), entries.end()};
  return id;
}

void release_tray_menu(TrayMenuId menu) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  gtk::trays().menus.erase(menu);
}

Result<TrayIconId> create_tray_icon(const TrayIconCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  TrayIconId id = gtk::trays().next_id++;
  auto item = gtk::StatusNotifierItem::create(id, creation);
  if (!item) return std::unexpected(item.error());
  gtk::trays().icons[id] = *std::move(item);
  return id;
}

void remove_tray_icon(TrayIconId icon) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  gtk::trays().icons.erase(icon);
}

}  // namespace backend
}  // namespace hostkit
