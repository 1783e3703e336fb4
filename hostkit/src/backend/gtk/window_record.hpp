// What the gtk backend keeps per window. Touched on the event-loop thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "seam/backend.hpp"

namespace hostkit::gtk {

struct WindowRecord {
  backend::WindowId id = 0;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // Where bridge transports add their message handlers and scripts.
  WebKitUserContentManager* content = nullptr;

  // GTK has no maximizable or minimizable flag: the backend keeps them and enforces them.
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  // Requests waiting for the window manager to learn that the window became resizable.
  bool maximize_pending = false;
  bool fullscreen_pending = false;
  // Fullscreen as last asked for or reported; the window manager answers asynchronously.
  bool fullscreen = false;
  // The frame's top-left corner in logical pixels, restored when the window is shown again,
  // since the window manager places a re-mapped window anew.
  std::optional<GdkPoint> kept_position;
  // The last geometry reported, so that notices go out only on a change.
  GdkRectangle reported_frame{};
  GdkRectangle reported_inner{};
  int reported_scale = 0;
  // A drag of files from another program over the view, which the page never receives.
  bool file_drag_entered = false;
  bool file_drag_dropping = false;
  GdkPoint file_drop_point{};
  guint pending_drag_leave = 0;
  // The window manager offered to tell the frame of the hidden window and did not in time.
  bool frame_extents_unanswered = false;
  // When the engine's web process under the view was last restarted (monotonic time, µs).
  std::vector<gint64> web_process_restarts;
};

// The record of a live window, or nullptr.
WindowRecord* find_record(backend::WindowId id);

// The answer of an operation on a window: its value, or its own Result as it is.
template <class T>
struct Answer {
  using type = Result<T>;
};
template <class T>
struct Answer<Result<T>> {
  using type = Result<T>;
};

// Runs an operation on the record of a live window; a window that is gone is an error.
template <class Operation>
auto with_record(backend::WindowId id, Operation&& operation) ->
    typename Answer<std::invoke_result_t<Operation, WindowRecord&>>::type {
  WindowRecord* record = find_record(id);
  if (!record) return platform_error(fmt::format("window {} does not exist", id));
  if constexpr (std::is_void_v<std::invoke_result_t<Operation, WindowRecord&>>) {
    operation(*record);
    return {};
  } else {
    return operation(*record);
  }
}

// The web view of a new window, set up from the creation settings; the window holds it.
Result<WebKitWebView*> create_web_view(WindowRecord& record,
                                       const backend::WindowCreation& creation);

// Loads the view's page again when the engine's web process under it ends.
void restart_ended_web_processes(WindowRecord& record);

// Before the window is shown, has the window manager tell the frame it will put around it,
// where it can, so that GDK measures the window with its frame.
void learn_frame_extents(WindowRecord& record);

// The scale factor of the window's monitor (physical pixels per logical pixel).
int window_scale(const WindowRecord& record);

// GDK measures in logical pixels; hostkit in physical ones (logical x scale factor).
inline std::int32_t physical(int logical, int scale) { return logical * scale; }
inline std::uint32_t physical_length(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(logical, 0) * scale);
}

// The window's GdkWindow, realized if need be: the geometry queries need it while hidden.
GdkWindow* realized_gdk_window(const WindowRecord& record);

Monitor monitor_description(GdkMonitor* monitor);

}  // namespace hostkit::gtk
