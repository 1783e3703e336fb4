// Headless windows: records that the operations read and write.
#include "desktop_state.hpp"
#include "seam/backend.hpp"
#include "seam/events.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::backend {
namespace {

using headless::WindowRecord;

// Runs a write on the window's record after checking for an injected failure.
template <class Change>
Result<void> change(std::string_view operation, WindowId id, Change&& apply) {
  // The injected failure is checked before the lookup, so it wins even for an unknown id. The
  // write runs only on a record that was found.
  if (auto failure = headless::injected_failure(operation)) return std::unexpected(*failure);
  auto record = headless::record_of(id);
  if (!record) return std::unexpected(record.error());
  apply(**record);
  return {};
}

// Mirrors change but hands the reader a const record. The result type is whatever the reader
// returns, wrapped in Result.
template <class Read>
auto query(std::string_view operation, WindowId id, Read&& read)
    -> Result<std::invoke_result_t<Read, const WindowRecord&>> {
  if (auto failure = headless::injected_failure(operation)) return std::unexpected(*failure);
  auto record = headless::record_of(id);
  if (!record) return std::unexpected(record.error());
  return read(**record);
}

}  // namespace

Result<WindowId> create_window(const WindowCreation& creation) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("create_window")) return std::unexpected(*failure);
  // The settings pointer is dereferenced without a check, so a caller must always supply settings.
  const WindowSettings& settings = *creation.settings;
  // A missing x or y puts the window at 0 on that axis. A window created hidden starts unfocused
  // even when focus was asked for. No window starts minimised.
  WindowRecord record{
      .label = settings.label,
      .title = settings.title,
      .inner_width = settings.width,
      .inner_height = settings.height,
      .position = {static_cast<std::int32_t>(settings.x.value_or(0)),
                   static_cast<std::int32_t>(settings.y.value_or(0))},
      .visible = settings.visible,
      .focused = settings.visible && settings.focus,
      .fullscreen = settings.fullscreen,
      .maximized = settings.maximized,
      .minimized = false,
      .resizable = settings.resizable,
      .maximizable = settings.maximizable,
      .minimizable = settings.minimizable,
      .closable = settings.closable,
      .decorations = settings.decorations,
      .always_on_top = settings.always_on_top,
      .skip_taskbar = settings.skip_taskbar,
      .drag_drop = settings.drag_drop_enabled,
      .theme = settings.theme,
      .profile_dir = creation.profile_dir,
      .icon = creation.icon,
      .destroyed = false,
      .view = {.address = creation.start_address,
               .page_scripts = creation.page_scripts,
               .scripts_run = {},
               .muted = false},
  };
  auto& desktop = headless::desktop();
  // Ids come from a running counter that is post-incremented, so this function never hands out the
  // same id twice.
  WindowId id = desktop.next_id++;
  desktop.windows.emplace(id, std::move(record));
  return id;
}

// No failure can be injected here, and an unknown id is ignored without an event. A found record
// stays in the map, marked destroyed and hidden. The braces end the lookup's scope before the
// destroyed event is sent.
void destroy_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  {
    auto record = headless::record_of(id);
    if (!record) return;
    (*record)->destroyed = true;
    (*record)->visible = false;
  }
  events::window_destroyed(id);
}

Result<void> show_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return change("show_window", id, [](WindowRecord& w) { w.visible = true; });
}

Result<void> hide_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Hiding a window also takes its focus away.
  return change("hide_window", id, [](WindowRecord& w) {
    w.visible = false;
    w.focused = false;
  });
}

Result<void> focus_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Focusing brings a minimised window back but leaves its visibility as it is.
  return change("focus_window", id, [](WindowRecord& w) {
    w.focused = true;
    w.minimized = false;
  });
}

Result<void> set_window_fullscreen(WindowId id, bool fullscreen) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // The lambda captures the argument by reference. That is sound because change calls it before
  // returning.
  return change("set_window_fullscreen", id, [&](WindowRecord& w) { w.fullscreen = fullscreen; });
}

Result<bool> is_window_fullscreen(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return query("is_window_fullscreen", id, [](const WindowRecord& w) { return w.fullscreen; });
}

Result<bool> is_window_maximizable(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return query("is_window_maximizable", id, [](const WindowRecord& w) { return w.maximizable; });
}

Result<void> set_window_maximizable(WindowId id, bool maximizable) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return change("set_window_maximizable", id,
                [&](WindowRecord& w) { w.maximizable = maximizable; });
}

Result<void> maximize_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return change("maximize_window", id, [](WindowRecord& w) {
    // As on a real desktop, a window that may not be maximised stays as it is.
    if (w.maximizable) w.maximized = true;
  });
}

Result<void> set_window_resizable(WindowId id, bool resizable) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return change("set_window_resizable", id, [&](WindowRecord& w) { w.resizable = resizable; });
}

Result<bool> is_window_visible(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return query("is_window_visible", id, [](const WindowRecord& w) { return w.visible; });
}

Result<std::string> get_window_title(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return query("get_window_title", id, [](const WindowRecord& w) { return w.title; });
}

Result<void> set_window_title(WindowId id, const std::string& title) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return change("set_window_title", id, [&](WindowRecord& w) { w.title = title; });
}

Result<void> set_window_position(WindowId id, PhysicalPosition position) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return change("set_window_position", id, [&](WindowRecord& w) { w.position = position; });
}

Result<Monitor> monitor_of_window(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return query("monitor_of_window", id, [](const WindowRecord& w) { return w.monitor(); });
}

Result<PhysicalSize> window_outer_size(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Computed the same way as outer_size in window_facts: the inner size plus the desktop's whole
  // frame extent.
  return query("window_outer_size", id, [](const WindowRecord& w) {
    PhysicalSize inner = w.inner_physical_size();
    PhysicalSize frame = headless::desktop().frame_extent;
    return PhysicalSize{inner.width + frame.width, inner.height + frame.height};
  });
}

Result<void> run_page_script(WindowId id, const std::string& script) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Appends the script to the view's scripts_run list, in call order, and does nothing else with
  // it.
  return change("run_page_script", id,
                [&](WindowRecord& w) { w.view.scripts_run.push_back(script); });
}

}  // namespace hostkit::backend
