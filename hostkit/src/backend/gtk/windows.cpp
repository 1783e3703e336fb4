// Windows: a GtkWindow holding the web view, and hostkit's window operations on it.
#include <fmt/format.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "compat.hpp"
#include "seam/backend.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"
#include "window_record.hpp"

namespace hostkit::gtk {
namespace {

// Touched on the event-loop thread only.
std::map<backend::WindowId, std::unique_ptr<WindowRecord>> records;
backend::WindowId next_id = 1;

// Keys that reload the page, as in a browser. They act only when the page lets the key
// through: WebKit hands the window the keys the page did not cancel.
struct KeyChord {
  guint keyval;
  guint modifiers;
};
constexpr KeyChord RELOAD_KEYS[] = {
    {GDK_KEY_r, GDK_CONTROL_MASK},
    {GDK_KEY_F5, 0},
};

GtkWidget* widget_of(const WindowRecord& record) { return GTK_WIDGET(record.window); }

// The window-manager functions the window offers; GTK itself knows only "deletable".
void apply_functions(const WindowRecord& record) {
  GdkWindow* window = gtk_widget_get_window(widget_of(record));
  if (!window) return;  // applied on realize
  int withheld = 0;
  if (!record.maximizable) withheld |= GDK_FUNC_MAXIMIZE;
  if (!record.minimizable) withheld |= GDK_FUNC_MINIMIZE;
  if (!record.closable) withheld |= GDK_FUNC_CLOSE;
  // With GDK_FUNC_ALL set, the other bits name the functions left out.
  gdk_window_set_functions(
      window, static_cast<GdkWMFunction>(withheld == 0 ? GDK_FUNC_ALL : GDK_FUNC_ALL | withheld));
}

void report_geometry(WindowRecord& record) {
  GdkWindow* window = gtk_widget_get_window(widget_of(record));
  if (!window || !gtk_widget_get_mapped(widget_of(record))) return;
  int scale = window_scale(record);
  GdkRectangle frame;
  gdk_window_get_frame_extents(window, &frame);
  GdkRectangle inner{0, 0, gdk_window_get_width(window), gdk_window_get_height(window)};
  bool moved = frame.x != record.reported_frame.x || frame.y != record.reported_frame.y;
  bool resized =
      inner.width != record.reported_inner.width || inner.height != record.reported_inner.height;
  record.reported_frame = frame;
  record.reported_inner = inner;
  if (moved) {
    backend::events::window_notice(record.id,
                                   Moved{{physical(frame.x, scale), physical(frame.y, scale)}});
  }
  if (resized) {
    backend::events::window_notice(record.id, Resized{{physical_length(inner.width, scale),
                                                       physical_length(inner.height, scale)}});
  }
}

// Maximise and full screen are sizes the desktop gives, and only to windows that are
// resizable: an X11 window manager judges by the size hints it holds, and a Wayland compositor
// ends the connection of a client whose maximised window keeps another size, which a fixed-size
// GTK window does. GTK sends new hints when it lays the window out, so a window that has to
// become resizable first asks in the loop iteration after its next layout. It stays resizable
// at the GTK level afterwards: making it fixed again would make the desktop shrink it back.
enum class ManagerResize { maximize, fullscreen };

void on_after_paint(GdkFrameClock* clock, gpointer data);

void run_pending_resizes(WindowRecord& record) {
  if (std::exchange(record.maximize_pending, false)) gtk_window_maximize(record.window);
  if (std::exchange(record.fullscreen_pending, false)) gtk_window_fullscreen(record.window);
}

void request_resize_by_manager(WindowRecord& record, ManagerResize resize) {
  GtkWidget* window = widget_of(record);
  bool fixed = !gtk_window_get_resizable(record.window);
  if (fixed) gtk_window_set_resizable(record.window, TRUE);
  bool waiting = record.maximize_pending || record.fullscreen_pending;
  (resize == ManagerResize::maximize ? record.maximize_pending : record.fullscreen_pending) = true;
  if (waiting) return;  // the request goes with the one already waiting
  // A hidden window hands hints and state over together when it is shown.
  if (!fixed || !gtk_widget_get_mapped(window)) return run_pending_resizes(record);
  g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(on_after_paint),
                   GSIZE_TO_POINTER(record.id));
}

// ----- signals of the GtkWindow -------------------------------------------------------------

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The core destroys the window unless a hook cancels the close; GTK must not.
  backend::events::close_requested(static_cast<WindowRecord*>(data)->id);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  backend::WindowId id = record.id;
  // The view dies with the window; nothing may reach the record after it is forgotten.
  g_signal_handlers_disconnect_by_data(record.view, &record);
  g_signal_handlers_disconnect_by_data(record.window, &record);
  if (record.pending_drag_leave) g_source_remove(record.pending_drag_leave);
  records.erase(id);
  backend::events::window_destroyed(id);
}

void on_realize(GtkWidget*, gpointer data) { apply_functions(*static_cast<WindowRecord*>(data)); }

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  backend::events::window_notice(static_cast<WindowRecord*>(data)->id,
                                 FocusChanged{event->in != 0});
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  report_geometry(*static_cast<WindowRecord*>(data));
  return FALSE;
}

void on_scale_factor(GObject*, GParamSpec*, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  int scale = window_scale(record);
  if (scale == record.reported_scale) return;
  record.reported_scale = scale;
  int width = 0, height = 0;
  gtk_window_get_size(record.window, &width, &height);
  backend::events::window_notice(record.id, ScaleFactorChanged{static_cast<double>(scale),
                                                               {physical_length(width, scale),
                                                                physical_length(height, scale)}});
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
    record.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  bool maximized = (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) &&
                   (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED);
  // Some window managers (openbox, fluxbox) ignore the missing maximize function, so a
  // maximize of a window that may not be maximised is undone here.
  if (maximized && !record.maximizable) gtk_window_unmaximize(record.window);
  return FALSE;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  guint key = gdk_keyval_to_lower(event->keyval);
  for (const KeyChord& chord : RELOAD_KEYS) {
    if (key == chord.keyval && modifiers == chord.modifiers) {
      webkit_web_view_reload(record.view);
      return TRUE;
    }
  }
  return FALSE;
}

void on_after_paint(GdkFrameClock* clock, gpointer data) {
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), data);
  g_idle_add(
      [](gpointer id) {
        if (WindowRecord* record = find_record(GPOINTER_TO_SIZE(id))) run_pending_resizes(*record);
        return G_SOURCE_REMOVE;
      },
      data);
}

void connect_window_signals(WindowRecord& record) {
  GtkWidget* window = widget_of(record);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &record);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &record);
  g_signal_connect_after(window, "realize", G_CALLBACK(on_realize), &record);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), &record);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), &record);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &record);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_factor), &record);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), &record);
  // After the default handler, which offers the key to the page first.
  g_signal_connect_after(window, "key-press-event", G_CALLBACK(on_key_press), &record);
}

void set_window_icon(GtkWindow* window, const IconBitmap& icon) {
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
  // The pixels are read-only data that outlives the window, so the pixbuf borrows them.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

WindowRecord* find_record(backend::WindowId id) {
  auto found = records.find(id);
  return found == records.end() ? nullptr : found->second.get();
}

int window_scale(const WindowRecord& record) {
  return gtk_widget_get_scale_factor(widget_of(record));
}

GdkWindow* realized_gdk_window(const WindowRecord& record) {
  gtk_widget_realize(widget_of(record));
  return gtk_widget_get_window(widget_of(record));
}

Monitor monitor_description(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{.name = model ? model : "",
                 .position = {physical(area.x, scale), physical(area.y, scale)},
                 .size = {physical_length(area.width, scale), physical_length(area.height, scale)},
                 .scale_factor = static_cast<double>(scale)};
}

}  // namespace hostkit::gtk

namespace hostkit::backend {

using gtk::WindowRecord;

Result<WindowId> create_window(const WindowCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  const WindowSettings& settings = *creation.settings;
  auto owned = std::make_unique<WindowRecord>();
  WindowRecord& record = *owned;
  record.id = gtk::next_id++;
  record.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  record.maximizable = settings.maximizable;
  record.minimizable = settings.minimizable;
  record.closable = settings.closable;

  auto view = gtk::create_web_view(record, creation);
  if (!view) {
    gtk_widget_destroy(GTK_WIDGET(record.window));
    return std::unexpected(view.error());
  }
  // A box, so that a menu bar can go above the view.
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(content), GTK_WIDGET(*view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(record.window), content);
  gtk_widget_show(content);
  gtk_widget_show(GTK_WIDGET(*view));
  // The engine starts on the page while the window is set up: its load events come through
  // the loop, after the record below is in place. Setting the theme alone costs GTK a
  // reload of its style sheets.
  webkit_web_view_load_uri(record.view, creation.start_address.c_str());

  GtkWindow* window = record.window;
  gtk_window_set_title(window, settings.title.c_str());
  if (creation.icon) gtk::set_window_icon(window, *creation.icon);
  gtk_window_set_default_size(window, static_cast<int>(std::lround(settings.width)),
                              static_cast<int>(std::lround(settings.height)));
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  gtk_window_set_focus_on_map(window, settings.focus);
  if (settings.theme) {
    // GTK 3 knows the preference per process only; the last window's setting holds.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *settings.theme == Theme::dark, nullptr);
  }
  if (settings.x && settings.y) {
    record.kept_position = GdkPoint{static_cast<int>(*settings.x), static_cast<int>(*settings.y)};
    gtk_window_move(window, record.kept_position->x, record.kept_position->y);
  }
  if (settings.maximized && settings.maximizable) {
    gtk::request_resize_by_manager(record, gtk::ManagerResize::maximize);
  }
  if (settings.fullscreen) {
    record.fullscreen = true;
    gtk::request_resize_by_manager(record, gtk::ManagerResize::fullscreen);
  }

  record.reported_scale = gtk::window_scale(record);
  gtk::connect_window_signals(record);
  gtk::records.emplace(record.id, std::move(owned));
  if (settings.visible) gtk_widget_show(GTK_WIDGET(window));
  return record.id;
}

void destroy_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // The destroy signal forgets the record and reports the window gone.
  if (WindowRecord* record = gtk::find_record(id)) gtk_widget_destroy(GTK_WIDGET(record->window));
}

Result<void> show_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) {
    if (record.kept_position) {
      gtk_window_move(record.window, record.kept_position->x, record.kept_position->y);
    }
    gtk_widget_show(GTK_WIDGET(record.window));
  });
}

Result<void> hide_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) {
    if (!gtk_widget_get_visible(GTK_WIDGET(record.window))) return;
    GdkPoint position;
    gtk_window_get_position(record.window, &position.x, &position.y);
    record.kept_position = position;
    gtk_widget_hide(GTK_WIDGET(record.window));
  });
}

Result<void> focus_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) { gtk_window_present(record.window); });
}

Result<void> set_window_fullscreen(WindowId id, bool fullscreen) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [&](WindowRecord& record) {
    record.fullscreen = fullscreen;
    if (fullscreen) return gtk::request_resize_by_manager(record, gtk::ManagerResize::fullscreen);
    record.fullscreen_pending = false;
    gtk_window_unfullscreen(record.window);
  });
}

Result<bool> is_window_fullscreen(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) { return record.fullscreen; });
}

Result<bool> is_window_maximizable(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) { return record.maximizable; });
}

Result<void> set_window_maximizable(WindowId id, bool maximizable) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [&](WindowRecord& record) {
    record.maximizable = maximizable;
    gtk::apply_functions(record);
  });
}

Result<void> maximize_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) {
    if (!record.maximizable) return;  // as the window manager would refuse it
    gtk::request_resize_by_manager(record, gtk::ManagerResize::maximize);
  });
}

Result<void> set_window_resizable(WindowId id, bool resizable) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(
      id, [&](WindowRecord& record) { gtk_window_set_resizable(record.window, resizable); });
}

Result<bool> is_window_visible(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) {
    return gtk_widget_get_visible(GTK_WIDGET(record.window)) != 0;
  });
}

Result<std::string> get_window_title(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) {
    const char* title = gtk_window_get_title(record.window);
    return std::string(title ? title : "");
  });
}

Result<void> set_window_title(WindowId id, const std::string& title) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(
      id, [&](WindowRecord& record) { gtk_window_set_title(record.window, title.c_str()); });
}

Result<void> set_window_position(WindowId id, PhysicalPosition position) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [&](WindowRecord& record) {
    int scale = gtk::window_scale(record);
    record.kept_position = GdkPoint{position.x / scale, position.y / scale};
    gtk_window_move(record.window, record.kept_position->x, record.kept_position->y);
  });
}

Result<Monitor> monitor_of_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) -> Result<Monitor> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(record.window));
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(display, gtk::realized_gdk_window(record));
    if (!monitor) return platform_error("the window is on no monitor");
    return gtk::monitor_description(monitor);
  });
}

Result<PhysicalSize> window_outer_size(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(id, [](WindowRecord& record) {
    gtk::learn_frame_extents(record);
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk::realized_gdk_window(record), &frame);
    int scale = gtk::window_scale(record);
    return PhysicalSize{gtk::physical_length(frame.width, scale),
                        gtk::physical_length(frame.height, scale)};
  });
}

Result<void> run_page_script(WindowId id, const std::string& script) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(
      id, [&](WindowRecord& record) { gtk::compat::evaluate_script(record.view, script.c_str()); });
}

}  // namespace hostkit::backend
