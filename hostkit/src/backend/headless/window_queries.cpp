/*
 * Serves window and desktop queries, plus one write, from the headless desktop state on the loop
 * thread. Each function asserts the loop thread and returns the failure injected for its operation
 * name, if any. Functions that take a window then look up its record and pass a lookup error
 * through unchanged. Facts about a window combine its stored record with the frame extent that all
 * windows share.
 */
#include "seam/window_queries.hpp"

#include "desktop_state.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::backend {

Result<WindowFacts> window_facts(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("window_facts")) return std::unexpected(*failure);
  auto record = headless::record_of(id);
  if (!record) return std::unexpected(record.error());
  const headless::WindowRecord& w = **record;
  PhysicalSize frame = headless::desktop().frame_extent;
  PhysicalSize inner = w.inner_physical_size();
  // The inner position is shifted from the outer one by half the frame extent on each axis, and
  // the outer size adds the whole extent. For example, a frame of 20 x 40 at position (100, 50)
  // gives an inner position of (110, 70). A window with no theme set reports light.
  return WindowFacts{
      .inner_position = {w.position.x + static_cast<std::int32_t>(frame.width / 2),
                         w.position.y + static_cast<std::int32_t>(frame.height / 2)},
      .outer_position = w.position,
      .inner_size = inner,
      .outer_size = {inner.width + frame.width, inner.height + frame.height},
      .scale_factor = w.monitor().scale_factor,
      .focused = w.focused,
      .decorated = w.decorations,
      .fullscreen = w.fullscreen,
      .maximizable = w.maximizable,
      .maximized = w.maximized,
      .minimizable = w.minimizable,
      .minimized = w.minimized,
      .resizable = w.resizable,
      .visible = w.visible,
      .closable = w.closable,
      .theme = w.theme.value_or(Theme::light),
      .title = w.title,
  };
}

Result<std::vector<Monitor>> available_monitors() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("available_monitors")) {
    return std::unexpected(*failure);
  }
  return headless::desktop().monitors;
}

Result<PhysicalPosition> cursor_position() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("cursor_position")) {
    return std::unexpected(*failure);
  }
  return headless::desktop().cursor;
}

Result<void> unmaximize_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("unmaximize_window")) {
    return std::unexpected(*failure);
  }
  auto record = headless::record_of(id);
  if (!record) return std::unexpected(record.error());
  (*record)->maximized = false;
  return {};
}

}  // namespace hostkit::backend
