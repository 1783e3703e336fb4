// One tray icon as an org.kde.StatusNotifierItem on the session bus, with its menu, announced
// to the desktop's org.kde.StatusNotifierWatcher. Loop thread only.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "dbus_menu.hpp"
#include "seam/tray.hpp"

namespace hostkit::gtk {

class StatusNotifierItem {
 public:
  // Puts the item on the bus and registers it with the watcher; an error when there is no
  // session bus or no watcher on it, since then no desktop shows the icon.
  static Result<std::unique_ptr<StatusNotifierItem>> create(
      backend::TrayIconId icon, const backend::TrayIconCreation& creation);
  // Takes the item off the bus.
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void menu_entry_changed(backend::MenuEntryId entry);

 private:
  StatusNotifierItem(backend::TrayIconId icon, const backend::TrayIconCreation& creation);

  Result<void> go_on_bus();
  void register_with(const std::string& watcher);
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* name, GError** error, gpointer data);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                  gpointer data);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data);
  GVariant* property(const gchar* name) const;

  backend::TrayIconId icon_;
  backend::TrayIconCreation creation_;
  std::string bus_name_;
  // A connection of the item's own, so that each icon has its objects at the paths hosts
  // look for, and closing it takes everything of the icon off the bus.
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  std::unique_ptr<DbusMenu> menu_;
  bool owns_name_ = false;
  guint watch_ = 0;
  // The unique name of the watcher that holds the registration, empty when none does.
  std::string registered_with_;
};

}  // namespace hostkit::gtk
