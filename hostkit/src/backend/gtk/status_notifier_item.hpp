// One tray icon as an org.kde.StatusNotifierItem on the session bus, with its menu, announced
// to the desktop's org.kde.StatusNotifierWatcher. Loop thread only.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dbus_menu.hpp"
#include "hostkit/tray.hpp"

namespace hostkit::gtk {

// What hosts show of an icon.
struct TrayLook {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
  std::optional<RgbaImage> image;
  // A right press opens the menu; a left press only when this is set.
  bool menu_on_left_click = true;
};

// Where the icon's owner hears of the player: the pointer on the icon (a click comes as a
// press and a release), and the id of an item chosen in its menu.
struct TrayReports {
  std::function<void(TrayPointerEvent)> pointer;
  std::function<void(std::int32_t)> chosen;
};

class StatusNotifierItem {
 public:
  // Puts the item on the bus and registers it with the watcher; an error when there is no
  // session bus or no watcher on it, since then no desktop shows the icon.
  static Result<std::unique_ptr<StatusNotifierItem>> create(TrayLook look,
                                                            std::optional<DbusMenuLayout> menu,
                                                            TrayReports reports);
  // Takes the item off the bus.
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The icon shows this from now on; hosts are told what changed.
  Result<void> update(TrayLook look, std::optional<DbusMenuLayout> menu);
  // Only the menu changes (a check mark, say); the look stays.
  Result<void> update_menu(std::optional<DbusMenuLayout> menu);

 private:
  StatusNotifierItem(TrayLook look, TrayReports reports);

  Result<void> go_on_bus(std::optional<DbusMenuLayout> menu);
  Result<void> export_menu(DbusMenuLayout menu);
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

  TrayLook look_;
  TrayReports reports_;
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
