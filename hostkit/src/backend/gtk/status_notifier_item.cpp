// The tray icon as a StatusNotifierItem. Desktop tray hosts read its properties and menu,
// and call Activate, SecondaryActivate or ContextMenu for the left, middle and right button;
// the host draws the menu itself. An app-indicator library would hide the left click. On
// Wayland a host may hand over an activation token first, for the window the click brings up.
#include "status_notifier_item.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "compat.hpp"
#include "glib_error.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::gtk {
namespace {

constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* MENU_PATH = "/MenuBar";
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
// Start-up waits this long at most for the bus and the watcher to answer.
constexpr int CALL_TIMEOUT_MS = 2000;

constexpr const char* ITEM_XML = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <method name="Activate">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="ProvideXdgActivationToken">
      <arg type="s" name="token" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="ContextMenu">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
    <method name="Scroll">
      <arg type="i" name="delta" direction="in"/>
      <arg type="s" name="orientation" direction="in"/>
    </method>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(ITEM_XML, nullptr);
  return node->interfaces[0];
}

// The pixmap hosts expect: ARGB32 in network byte order, that is A, R, G, B per pixel.
std::vector<guint8> argb_pixels(const RgbaImage& image) {
  std::vector<guint8> argb(image.rgba.size());
  for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
    argb[at] = image.rgba[at + 3];
    argb[at + 1] = image.rgba[at];
    argb[at + 2] = image.rgba[at + 1];
    argb[at + 3] = image.rgba[at + 2];
  }
  return argb;
}

GVariant* icon_pixmaps(const std::optional<RgbaImage>& image) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  if (image) {
    std::vector<guint8> argb = argb_pixels(*image);
    g_variant_builder_add(
        &pixmaps, "(ii@ay)", static_cast<gint32>(image->width), static_cast<gint32>(image->height),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&pixmaps);
}

Result<void> valid_image(const std::optional<RgbaImage>& image) {
  if (image && image->rgba.size() != std::size_t{image->width} * image->height * 4) {
    return platform_error(fmt::format("the tray image has {} bytes for {} x {} pixels",
                                      image->rgba.size(), image->width, image->height));
  }
  return {};
}

// Each item has a bus name of its own, whoever made it.
std::uint64_t next_item_number() {
  static std::uint64_t number = 0;
  return ++number;
}

void on_registered(GObject* connection, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  // Nobody waits for the answer; the desktop just shows no icon until the watcher returns.
  g_warning("the StatusNotifierWatcher refused the tray icon: %s", error->message);
  g_error_free(error);
}

}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(
    TrayLook look, std::optional<DbusMenuLayout> menu, TrayReports reports) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto image = valid_image(look.image);
  if (!image) return std::unexpected(image.error());
  std::unique_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(std::move(look), std::move(reports)));
  auto on_bus = item->go_on_bus(std::move(menu));
  if (!on_bus) return std::unexpected(on_bus.error());
  return item;
}

StatusNotifierItem::StatusNotifierItem(TrayLook look, TrayReports reports)
    : look_(std::move(look)),
      reports_(std::move(reports)),
      bus_name_(fmt::format("org.kde.StatusNotifierItem-{}-{}", getpid(), next_item_number())) {}

Result<void> StatusNotifierItem::export_menu(DbusMenuLayout menu) {
  auto exported = DbusMenu::export_menu(connection_, MENU_PATH, std::move(menu), reports_.chosen);
  if (!exported) return std::unexpected(exported.error());
  menu_ = *std::move(exported);
  return {};
}

Result<void> StatusNotifierItem::update(TrayLook look, std::optional<DbusMenuLayout> menu) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto image = valid_image(look.image);
  if (!image) return std::unexpected(image.error());
  // The title falls back to the tooltip.
  bool new_tooltip = look.tooltip != look_.tooltip;
  bool new_title = new_tooltip || look.title != look_.title;
  bool new_icon = look.image != look_.image;
  look_ = std::move(look);
  auto menu_set = update_menu(std::move(menu));
  if (!menu_set) return menu_set;
  for (auto [changed, signal] : {std::pair{new_title, "NewTitle"}, std::pair{new_icon, "NewIcon"},
                                 std::pair{new_tooltip, "NewToolTip"}}) {
    if (!changed) continue;
    g_dbus_connection_emit_signal(connection_, nullptr, ITEM_PATH, ITEM_INTERFACE, signal, nullptr,
                                  nullptr);
  }
  return {};
}

Result<void> StatusNotifierItem::update_menu(std::optional<DbusMenuLayout> menu) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (menu && menu_) {
    menu_->update(*std::move(menu));
  } else if (menu) {
    return export_menu(*std::move(menu));
  } else {
    menu_.reset();
  }
  return {};
}

Result<void> StatusNotifierItem::go_on_bus(std::optional<DbusMenuLayout> menu) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) return glib_failure("no session bus for the tray icon", error);
  connection_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!connection_) return glib_failure("cannot connect to the session bus", error);

  GVariant* owner = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetNameOwner", g_variant_new("(s)", WATCHER_NAME), G_VARIANT_TYPE("(s)"),
      G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
  if (!owner) {
    return glib_failure("no StatusNotifierWatcher on the session bus, so no desktop shows icons",
                        error);
  }
  const gchar* watcher = nullptr;
  g_variant_get(owner, "(&s)", &watcher);
  std::string watcher_owner = watcher;
  g_variant_unref(owner);

  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  registration_ = g_dbus_connection_register_object(connection_, ITEM_PATH, item_interface(),
                                                    &vtable, this, nullptr, &error);
  if (registration_ == 0) return glib_failure("cannot export the tray icon", error);
  if (menu) {
    auto exported = export_menu(*std::move(menu));
    if (!exported) return exported;
  }

  // Hosts find items by this name; it is ours alone, so it cannot be queued for.
  GVariant* request = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", bus_name_.c_str(), 4u /* DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
  if (!request) return glib_failure("cannot own the tray icon's bus name", error);
  guint32 answer = 0;
  g_variant_get(request, "(u)", &answer);
  g_variant_unref(request);
  if (answer != 1 /* PRIMARY_OWNER */) {
    return platform_error(fmt::format("the bus name {} belongs to another program", bus_name_));
  }

  GVariant* registered = g_dbus_connection_call_sync(
      connection_, watcher_owner.c_str(), WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS,
      nullptr, &error);
  if (!registered) return glib_failure("the StatusNotifierWatcher refused the tray icon", error);
  g_variant_unref(registered);
  registered_with_ = watcher_owner;

  // A watcher that restarts (the panel crashed, the desktop was reloaded) forgets every item.
  watch_ = g_bus_watch_name_on_connection(connection_, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          on_watcher_appeared, on_watcher_vanished, this, nullptr);
  return {};
}

StatusNotifierItem::~StatusNotifierItem() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  menu_.reset();
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
  if (!connection_) return;
  // Closing the connection gives up the name, and the watcher sees the item go. Replies
  // still queued (the one to the choice of a quitting entry) go out first.
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

void StatusNotifierItem::register_with(const std::string& watcher) {
  registered_with_ = watcher;
  g_dbus_connection_call(connection_, watcher.c_str(), WATCHER_PATH, WATCHER_NAME,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_registered, nullptr);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                             gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  if (item->registered_with_ != owner) item->register_with(owner);
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<StatusNotifierItem*>(data)->registered_with_.clear();
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* arguments,
                                        GDBusMethodInvocation* invocation, gpointer data) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // A copy: the handlers may remove the icon.
  auto pointer = static_cast<StatusNotifierItem*>(data)->reports_.pointer;
  auto clicked = [&](PointerButton button) {
    pointer(TrayClick{button, ButtonPhase::down});
    pointer(TrayClick{button, ButtonPhase::up});
  };
  // Answered first: the handlers may end the program or open a box.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (g_str_equal(method, "ProvideXdgActivationToken")) {
    // The host's leave to take the focus, given just before the click it goes with.
    const gchar* token = nullptr;
    g_variant_get(arguments, "(&s)", &token);
    compat::hand_activation_token(token);
  } else if (g_str_equal(method, "Activate")) {
    clicked(PointerButton::left);
  } else if (g_str_equal(method, "SecondaryActivate")) {
    clicked(PointerButton::middle);
  } else if (g_str_equal(method, "ContextMenu")) {
    clicked(PointerButton::right);
  }
  // Scroll: the pointer events have no wheel.
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar* name, GError** error,
                                              gpointer data) {
  GVariant* value = static_cast<StatusNotifierItem*>(data)->property(name);
  if (!value)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

GVariant* StatusNotifierItem::property(const gchar* name) const {
  const gchar* program = g_get_prgname();
  std::string tooltip = look_.tooltip.value_or("");
  if (g_str_equal(name, "Category")) return g_variant_new_string("ApplicationStatus");
  // Hosts remember per id where the player put the icon, so it names the program too.
  if (g_str_equal(name, "Id")) {
    return g_variant_new_string(
        (program ? fmt::format("{}-{}", program, look_.id) : look_.id).c_str());
  }
  if (g_str_equal(name, "Title")) {
    std::string title = look_.title.value_or(tooltip);
    return g_variant_new_string(!title.empty() ? title.c_str() : program ? program : "");
  }
  if (g_str_equal(name, "Status")) return g_variant_new_string("Active");
  if (g_str_equal(name, "ToolTip")) {
    return g_variant_new("(s@a(iiay)ss)", "", icon_pixmaps(std::nullopt), tooltip.c_str(), "");
  }
  if (g_str_equal(name, "IconPixmap")) return icon_pixmaps(look_.image);
  // With the menu on the left button too, the host opens it and reports no left click.
  if (g_str_equal(name, "ItemIsMenu")) {
    return g_variant_new_boolean(menu_ && look_.menu_on_left_click);
  }
  if (g_str_equal(name, "Menu")) return g_variant_new_object_path(menu_ ? MENU_PATH : "/");
  return nullptr;
}

}  // namespace hostkit::gtk
