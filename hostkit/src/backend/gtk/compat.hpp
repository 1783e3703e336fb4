// The few places where WebKitGTK versions or GDK display backends differ, so that the rest
// of the backend never branches on them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace hostkit::gtk::compat {

// Queues a script in the view's current document without waiting for its result.
inline void evaluate_script(WebKitWebView* view, const char* script) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
#else
  webkit_web_view_run_javascript(view, script, nullptr, nullptr, nullptr);
#endif
}

inline bool is_wayland(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  (void)display;
  return false;
#endif
}

// Gives GTK the desktop's leave for this program to take the focus (a Wayland activation
// token from the portal or the tray host); GTK hands it to the compositor with the next focus
// request. Other displays have no such tokens.
inline void hand_activation_token(const char* token) {
  GdkDisplay* display = gdk_display_get_default();
  if (!is_wayland(display)) return;
#ifdef GDK_WINDOWING_WAYLAND
  gdk_wayland_display_set_startup_notification_id(display, token);
#endif
}

}  // namespace hostkit::gtk::compat
