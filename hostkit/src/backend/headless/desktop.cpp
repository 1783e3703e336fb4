/*
 * Keeps one process-wide in-memory desktop for the headless backend: monitors, windows keyed by
 * id, injected operation failures, recorded sleeps and a loop queue of messages. Test-facing
 * functions shape that desktop, find windows by label and inject close requests, page loads and
 * notices through the core's event seam. Fields grouped under mutex or loop_mutex are taken under
 * those locks; monitors, frame extent and windows are touched unlocked. reset_desktop returns
 * everything to the starting state and has each headless module forget what it recorded.
 */
#include <glib.h>

#include <fmt/format.h>

#include "desktop_state.hpp"
#include "hostkit_headless/file_dialogs.hpp"
#include "hostkit_headless/hot_keys.hpp"
#include "hostkit_headless/launches.hpp"
#include "hostkit_headless/menus.hpp"
#include "hostkit_headless/message_boxes.hpp"
#include "hostkit_headless/notifications.hpp"
#include "hostkit_headless/tray.hpp"
#include "seam/events.hpp"

namespace hostkit::headless {

namespace {

// The single monitor a fresh or reset desktop has, and so the usual fallback of
// WindowRecord::monitor.
Monitor default_monitor() {
  return Monitor{
      .name = "headless-1", .position = {0, 0}, .size = {1920, 1080}, .scale_factor = 1.0};
}

}  // namespace

Desktop& desktop() {
  // Never destroyed: worker threads may still use it while the process ends.
  static Desktop* instance = [] {
    auto* state = new Desktop;
    state->monitors = {default_monitor()};
    state->user_data_dir = g_get_user_data_dir();
    return state;
  }();
  return *instance;
}

// Runs under mutex because it may be called from any thread; an injected failure keeps firing on
// every call until clear_failure or a reset.
std::optional<PlatformError> injected_failure(std::string_view operation) {
  std::lock_guard lock(desktop().mutex);
  auto found = desktop().failures.find(operation);
  if (found == desktop().failures.end()) return std::nullopt;
  return PlatformError{found->second};
}

// A record marked destroyed counts as missing and gets the same error as an id never handed out.
Result<WindowRecord*> record_of(backend::WindowId id) {
  auto found = desktop().windows.find(id);
  if (found == desktop().windows.end() || found->second.destroyed) {
    return platform_error(fmt::format("window {} does not exist", id));
  }
  return &found->second;
}

// Gives 0 when no live window has the label; ids start at 1, so 0 names no window.
backend::WindowId id_of(std::string_view label) {
  for (auto& [id, record] : desktop().windows) {
    if (record.label == label && !record.destroyed) return id;
  }
  return 0;
}

// Picks the first monitor whose half-open rectangle holds the window's position: x 1920 misses the
// default monitor spanning 0 to 1919, and the first monitor is then returned.
Monitor WindowRecord::monitor() const {
  const auto& monitors = desktop().monitors;
  for (const Monitor& candidate : monitors) {
    auto inside = [](std::int64_t value, std::int64_t start, std::int64_t length) {
      return value >= start && value < start + length;
    };
    if (inside(position.x, candidate.position.x, candidate.size.width) &&
        inside(position.y, candidate.position.y, candidate.size.height)) {
      return candidate;
    }
  }
  return monitors.front();
}

// Scales the logical inner size and truncates, e.g. width 801 at scale 1.5 gives 1201.
PhysicalSize WindowRecord::inner_physical_size() const {
  double scale = monitor().scale_factor;
  return {static_cast<std::uint32_t>(inner_width * scale),
          static_cast<std::uint32_t>(inner_height * scale)};
}

// Unlocked state is cleared first, then each locked group under its own mutex; dropping windows
// also drops destroyed records.
void reset_desktop() {
  Desktop& state = desktop();
  state.monitors = {default_monitor()};
  state.frame_extent = {};
  state.windows.clear();
  {
    std::lock_guard lock(state.mutex);
    state.user_data_dir = g_get_user_data_dir();
    state.failures.clear();
    state.sleeps.clear();
  }
  {
    std::lock_guard lock(state.loop_mutex);
    state.messages.clear();
    state.idle_steps.clear();
    state.quit_requested = false;
  }
  forget_message_boxes();
  forget_file_dialogs();
  forget_notifications();
  forget_hot_keys();
  forget_trays();
  forget_menus();
  forget_launches();
}

void set_monitors(std::vector<Monitor> monitors) { desktop().monitors = std::move(monitors); }

void set_frame_extent(PhysicalSize extent) { desktop().frame_extent = extent; }

void set_user_data_dir(std::filesystem::path dir) {
  std::lock_guard lock(desktop().mutex);
  desktop().user_data_dir = std::move(dir);
}

void fail(std::string_view operation, std::string text) {
  std::lock_guard lock(desktop().mutex);
  desktop().failures.insert_or_assign(std::string(operation), std::move(text));
}

void clear_failure(std::string_view operation) {
  std::lock_guard lock(desktop().mutex);
  if (auto found = desktop().failures.find(operation); found != desktop().failures.end()) {
    desktop().failures.erase(found);
  }
}

// Unlike id_of, this matches a destroyed record too if it comes first.
const WindowRecord* window(std::string_view label) { return mutable_window(label); }

std::uint64_t window_id(std::string_view label) { return id_of(label); }

WindowRecord* mutable_window(std::string_view label) {
  for (auto& [id, record] : desktop().windows) {
    if (record.label == label) return &record;
  }
  return nullptr;
}

std::vector<std::chrono::milliseconds> recorded_sleeps() {
  std::lock_guard lock(desktop().mutex);
  return desktop().sleeps;
}

// An unknown label sends the close request for id 0.
void request_close(std::string_view label) { backend::events::close_requested(id_of(label)); }

void report_page_load(std::string_view label, std::string_view address, PageLoadPhase phase) {
  backend::WindowId id = id_of(label);
  // The address is stored only on a live window, but the event is sent either way.
  if (auto record = record_of(id)) (*record)->view.address = address;
  backend::events::page_load(id, address, phase);
}

void navigate(std::string_view label, std::string_view address) {
  report_page_load(label, address, PageLoadPhase::started);
  report_page_load(label, address, PageLoadPhase::finished);
}

void send_notice(std::string_view label, WindowNotice notice) {
  backend::events::window_notice(id_of(label), std::move(notice));
}

// The deadline is fixed once: queued messages keep running past it, and pump returns only when
// none arrives before it. Each message runs unlocked, so it may queue more.
void pump(std::chrono::milliseconds settle) {
  Desktop& state = desktop();
  auto deadline = std::chrono::steady_clock::now() + settle;
  for (;;) {
    std::function<void()> message;
    {
      std::unique_lock lock(state.loop_mutex);
      state.loop_wake.wait_until(lock, deadline, [&] { return !state.messages.empty(); });
      if (state.messages.empty()) return;
      message = std::move(state.messages.front());
      state.messages.pop_front();
    }
    message();
  }
}

// Queued beside messages; pump does not run these.
void when_idle(std::function<void()> step) {
  std::lock_guard lock(desktop().loop_mutex);
  desktop().idle_steps.push_back(std::move(step));
}

}  // namespace hostkit::headless
