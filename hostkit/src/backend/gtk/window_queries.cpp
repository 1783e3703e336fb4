// What pages may read of their window and the desktop, in physical pixels.
#include "seam/window_queries.hpp"

#include "seam/loop_thread.hpp"
#include "window_record.hpp"

namespace hostkit::backend {

using gtk::WindowRecord;

Result<WindowFacts> window_facts(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // A window that no longer exists gives an error from with_record instead of facts.
  return gtk::with_record(id, [](WindowRecord& record) {
    GtkWindow* window = record.window;
    // Realized even for a hidden window, so the geometry below can be read.
    GdkWindow* gdk_window = gtk::realized_gdk_window(record);
    int scale = gtk::window_scale(record);
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    int x = 0, y = 0;
    // The origin is the inner area's corner on the screen, while the frame extents give the outer
    // corner and size; all are logical and scaled alike. At scale 2, origin (100, 50) becomes
    // inner_position (200, 100).
    gdk_window_get_origin(gdk_window, &x, &y);
    gboolean dark = FALSE;
    // The dark preference is read from the default GTK settings, so it is the same for every
    // window.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    const char* title = gtk_window_get_title(window);
    GdkWindowState state = gdk_window_get_state(gdk_window);
    // Fullscreen, maximizable, minimizable and closable come from the record, not from GTK;
    // negative lengths count as zero; a window without a title reports an empty one.
    return WindowFacts{
        .inner_position = {gtk::physical(x, scale), gtk::physical(y, scale)},
        .outer_position = {gtk::physical(frame.x, scale), gtk::physical(frame.y, scale)},
        .inner_size = {gtk::physical_length(gdk_window_get_width(gdk_window), scale),
                       gtk::physical_length(gdk_window_get_height(gdk_window), scale)},
        .outer_size = {gtk::physical_length(frame.width, scale),
                       gtk::physical_length(frame.height, scale)},
        .scale_factor = static_cast<double>(scale),
        .focused = gtk_window_is_active(window) != 0,
        .decorated = gtk_window_get_decorated(window) != 0,
        .fullscreen = record.fullscreen,
        .maximizable = record.maximizable,
        .maximized = gtk_window_is_maximized(window) != 0,
        .minimizable = record.minimizable,
        .minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0,
        .resizable = gtk_window_get_resizable(window) != 0,
        .visible = gtk_widget_get_visible(GTK_WIDGET(window)) != 0,
        .closable = record.closable,
        .theme = dark ? Theme::dark : Theme::light,
        .title = title ? title : "",
    };
  });
}

Result<std::vector<Monitor>> available_monitors() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  GdkDisplay* display = gdk_display_get_default();
  // The primary monitor, when GDK names one, comes first; the rest follow in GDK's order with the
  // primary skipped, so none is listed twice.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  std::vector<Monitor> monitors;
  if (primary) monitors.push_back(gtk::monitor_description(primary));
  for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    if (monitor != primary) monitors.push_back(gtk::monitor_description(monitor));
  }
  return monitors;
}

Result<PhysicalPosition> cursor_position() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return platform_error("the desktop has no pointer");
  int x = 0, y = 0;
  // The position is measured on the whole screen, in logical pixels.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // The scale is that of the monitor under the pointer, 1 when none is found: at (300, 200) on a
  // scale-2 monitor the answer is (600, 400).
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{gtk::physical(x, scale), gtk::physical(y, scale)};
}

Result<void> unmaximize_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) {
    // Clearing the flag drops a maximize request still waiting on resizability, so that request no
    // longer applies after this unmaximize.
    record.maximize_pending = false;
    gtk_window_unmaximize(record.window);
  });
}

}  // namespace hostkit::backend
