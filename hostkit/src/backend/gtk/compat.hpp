// The few places where WebKitGTK versions or GDK display backends differ, so that the rest
// of the backend never branches on them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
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

// On X11 the window manager decides on a maximize or full-screen request with the size hints
// it holds, and GTK sends new hints only when it lays the window out, so a window that has
// just become resizable must wait for that layout before it asks.
inline bool resize_waits_for_size_hints(GtkWidget* window) {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(window));
#else
  (void)window;
  return false;
#endif
}

}  // namespace hostkit::gtk::compat
