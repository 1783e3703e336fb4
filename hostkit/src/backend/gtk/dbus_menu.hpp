// One tray menu exported over D-Bus as com.canonical.dbusmenu: the desktop's tray host reads
// its layout, draws it, and reports the item the player chose. Loop thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/error.hpp"

namespace hostkit::gtk {

// One item of an exported menu, as hosts draw it.
struct DbusMenuItem {
  std::string label;
  bool enabled = true;
  bool separator = false;
  bool toggle = false;
  bool checked = false;
  // A PNG image, or empty.
  std::vector<std::uint8_t> icon_png;
  // The ids of a submenu's entries, top to bottom.
  std::vector<std::int32_t> children;
  friend bool operator==(const DbusMenuItem&, const DbusMenuItem&) = default;
};

// The items by id: 0 is the root, whose children are the menu's entries.
using DbusMenuLayout = std::vector<DbusMenuItem>;

class DbusMenu {
 public:
  // Exports the menu at the path of the connection; `chosen` gets the id of each enabled item
  // the player clicks.
  static Result<std::unique_ptr<DbusMenu>> export_menu(GDBusConnection* connection,
                                                       const std::string& path,
                                                       DbusMenuLayout layout,
                                                       std::function<void(std::int32_t)> chosen);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // The menu shows this from now on; hosts showing it are told what changed.
  void update(DbusMenuLayout layout);

 private:
  DbusMenu(GDBusConnection* connection, DbusMenuLayout layout,
           std::function<void(std::int32_t)> chosen);

  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* name, GError** error, gpointer data);
  void answer(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  // Whether the event chooses the entry: a click on an enabled one.
  bool chooses(std::int32_t id, const gchar* event) const;
  void emit(const gchar* signal, GVariant* parameters);

  GDBusConnection* connection_;
  std::string path_;
  DbusMenuLayout layout_;
  std::function<void(std::int32_t)> chosen_;
  guint registration_ = 0;
  // The layout's revision; it grows whenever an entry's properties change.
  std::uint32_t revision_ = 1;
};

}  // namespace hostkit::gtk
