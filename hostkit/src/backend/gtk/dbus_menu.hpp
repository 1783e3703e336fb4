// One tray menu exported over D-Bus as com.canonical.dbusmenu: the desktop's tray host reads
// its layout, draws it, and reports the entry the player chose. Loop thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "seam/tray.hpp"

namespace hostkit::gtk {

class DbusMenu {
 public:
  // Exports the menu at the path of the connection; chosen entries are reported as choices
  // in the menu of the icon.
  static Result<std::unique_ptr<DbusMenu>> export_menu(GDBusConnection* connection,
                                                       const std::string& path,
                                                       backend::TrayIconId icon,
                                                       backend::TrayMenuId menu);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // The entry's check mark changed; hosts showing this menu are told when it holds the entry.
  void entry_changed(backend::MenuEntryId entry);

 private:
  DbusMenu(GDBusConnection* connection, backend::TrayIconId icon, backend::TrayMenuId menu);

  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* name, GError** error, gpointer data);
  void answer(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  // Chooses the entry when the event is a click on an enabled one.
  void report_event(std::int32_t id, const gchar* event);
  void emit(const gchar* signal, GVariant* parameters);

  GDBusConnection* connection_;
  std::string path_;
  backend::TrayIconId icon_;
  backend::TrayMenuId menu_;
  guint registration_ = 0;
  // The layout's revision; it grows whenever an entry's properties change.
  std::uint32_t revision_ = 1;
};

}  // namespace hostkit::gtk
