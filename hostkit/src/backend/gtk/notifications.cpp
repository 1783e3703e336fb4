// Desktop notifications: the Notify call of the desktop's notification service
// (org.freedesktop.Notifications) on the session bus.
#include <gio/gio.h>

#include <string>

#include "glib_error.hpp"
#include "loop.hpp"
#include "seam/loop_thread.hpp"
#include "seam/notifications.hpp"

namespace hostkit {
namespace {

constexpr char SERVICE[] = "org.freedesktop.Notifications";
constexpr char OBJECT_PATH[] = "/org/freedesktop/Notifications";
// The call runs on the loop thread, so a service that hangs may stall the window this long.
constexpr int CALL_TIMEOUT_MS = 3000;

// The service takes an icon name or a file:// address. A file path is made such an address;
// other addresses it cannot load, so they give no icon.
std::string service_icon(const std::optional<std::string>& icon) {
  if (!icon || icon->empty()) return {};
  if (icon->front() == '/') {
    gchar* uri = g_filename_to_uri(icon->c_str(), nullptr, nullptr);
    std::string address = uri ? uri : "";
    g_free(uri);
    return address;
  }
  if (icon->find("://") == std::string::npos || icon->starts_with("file://")) return *icon;
  return {};
}

}  // namespace

namespace backend {

Result<void> send_notification(const DesktopNotification& notification) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  std::string icon = service_icon(notification.icon);
  for (const std::string* text :
       {&notification.title, &notification.body, static_cast<const std::string*>(&icon)}) {
    // D-Bus carries UTF-8 text only.
    if (!g_utf8_validate(text->c_str(), static_cast<gssize>(text->size()), nullptr)) {
      return platform_error("the notification's text is not valid UTF-8");
    }
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return gtk::glib_failure("no session bus", error);
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
  // service's default).
  GVariant* arguments = g_variant_new("(susss@as@a{sv}i)", gtk::product_name().c_str(), 0u,
                                      icon.c_str(), notification.title.c_str(),
                                      notification.body.c_str(), g_variant_new_strv(nullptr, 0),
                                      g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, SERVICE, OBJECT_PATH, SERVICE, "Notify", arguments, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
  g_object_unref(bus);
  if (!reply) return gtk::glib_failure("the notification service did not take it", error);
  g_variant_unref(reply);
  return {};
}

}  // namespace backend
}  // namespace hostkit
