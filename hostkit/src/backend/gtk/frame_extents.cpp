// The window manager's frame around a window that is not shown yet. GDK reads a window's frame
// from _NET_FRAME_EXTENTS, which a window manager sets when it frames the window; one that
// offers _NET_REQUEST_FRAME_EXTENTS sets it on request before, so that a program can place
// its window by the outer size. Other window managers and display servers are left as they
// are: there the window is measured without its frame.
#include "window_record.hpp"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace hostkit::gtk {
namespace {

#ifdef GDK_WINDOWING_X11
// How long the loop waits for the window manager's answer, and how often it looks.
constexpr gint64 ANSWER_TIMEOUT_US = 500 * 1000;
constexpr gulong LOOK_INTERVAL_US = 2 * 1000;

bool has_frame_extents(GdkDisplay* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(display);
  int status =
      XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), window,
                         gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"), 0, 4,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data);
  bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  if (data) XFree(data);
  return !failed && status == Success && type == XA_CARDINAL && format == 32 && count == 4;
}

void ask_for_frame_extents(GdkDisplay* display, GdkWindow* window) {
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = GDK_WINDOW_XID(window);
  request.xclient.message_type =
      gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window))),
             False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(xdisplay);
}

// The window manager frames a window by the hints it holds when it answers, and GTK sends
// them only as it shows the window: a window of fixed size says so first, as GTK will, or it
// is measured with the resize handle of a resizable one.
void hint_fixed_size(const WindowRecord& record, GdkWindow* window) {
  if (gtk_window_get_resizable(record.window)) return;
  GdkGeometry size{};
  gtk_window_get_size(record.window, &size.min_width, &size.min_height);
  size.max_width = size.min_width;
  size.max_height = size.min_height;
  gdk_window_set_geometry_hints(window, &size,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}
#endif

}  // namespace

void learn_frame_extents(WindowRecord& record) {
#ifdef GDK_WINDOWING_X11
  if (gtk_widget_get_mapped(GTK_WIDGET(record.window)) || record.frame_extents_unanswered) return;
  GdkWindow* window = realized_gdk_window(record);
  GdkDisplay* display = gdk_window_get_display(window);
  if (!GDK_IS_X11_DISPLAY(display) ||
      !gdk_x11_screen_supports_net_wm_hint(
          gdk_window_get_screen(window),
          gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return;
  }
  Window xid = GDK_WINDOW_XID(window);
  if (has_frame_extents(display, xid)) return;
  hint_fixed_size(record, window);
  ask_for_frame_extents(display, window);
  // Each look is a round trip that takes no events from GDK's queue. A window manager that
  // never answers costs this wait once per window.
  gint64 deadline = g_get_monotonic_time() + ANSWER_TIMEOUT_US;
  while (!has_frame_extents(display, xid)) {
    if (g_get_monotonic_time() >= deadline) {
      record.frame_extents_unanswered = true;
      return;
    }
    g_usleep(LOOK_INTERVAL_US);
  }
#else
  (void)record;
#endif
}

}  // namespace hostkit::gtk
