// The headless backend's test API: an in-memory desktop that tests script and inspect.
// Only tests include this header.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/app.hpp"
#include "hostkit/settings.hpp"
#include "hostkit/window.hpp"

namespace hostkit::headless {

struct ViewRecord {
  std::string address;
  std::vector<std::string> page_scripts;  // added to every page
  std::vector<std::string> scripts_run;   // run_page_script, in order
  bool muted = false;
};

struct WindowRecord {
  std::string label;
  std::string title;
  double inner_width = 0, inner_height = 0;  // logical pixels
  PhysicalPosition position;                 // outer top-left corner
  bool visible = false;
  bool focused = false;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool resizable = false;
  bool maximizable = false;
  bool minimizable = false;
  bool closable = false;
  bool decorations = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop = false;
  std::optional<Theme> theme;
  std::filesystem::path profile_dir;
  std::optional<IconBitmap> icon;
  bool destroyed = false;
  ViewRecord view;
  // The monitor the window is on and its inner size there, in physical pixels.
  Monitor monitor() const;
  PhysicalSize inner_physical_size() const;
};

// Forgets every window, failure, recording and setting, and installs one 1920 x 1080
// monitor at the origin with scale factor 1.
void reset();

void set_monitors(std::vector<Monitor> monitors);
// Extra pixels the window frame adds around the inner size (left + right, top + bottom).
void set_frame_extent(PhysicalSize extent);
void set_user_data_dir(std::filesystem::path dir);

// Makes the named backend operation fail with the text until cleared. The names are
// those of the seam: "initialize", "create_window", "show_window", "set_window_title", ….
void fail(std::string_view operation, std::string text = "injected failure");
void clear_failure(std::string_view operation);

const WindowRecord* window(std::string_view label);
// The backend's id of the live window with the label, as requests name their parent window;
// 0 when there is none.
std::uint64_t window_id(std::string_view label);
WindowRecord* mutable_window(std::string_view label);
std::vector<std::chrono::milliseconds> recorded_sleeps();

// Simulated input, each delivered as the real desktop would deliver it.
void request_close(std::string_view label);
// A navigation: a started and a finished report with the address.
void navigate(std::string_view label, std::string_view address);
void report_page_load(std::string_view label, std::string_view address, PageLoadPhase phase);
void send_notice(std::string_view label, WindowNotice notice);

// Runs the application like run_app, without the loop: builds it, runs the start event and
// gives the handle. The test then drives the loop with pump().
Result<AppRef> start_app(AppBuilder builder, BuiltInContext context);
// Runs posted loop messages until none is left (waiting up to the timeout for messages
// that other threads are still to post).
void pump(std::chrono::milliseconds settle = std::chrono::milliseconds(0));
// The exit the application asked for, if any, and whether a fatal stop ended the loop.
std::optional<int> requested_exit();
bool loop_stopped_by_fatal_stop();
// Runs the framework's exit clean-up as a normal exit would.
void clean_up_at_exit(const AppRef& app);

// For run_app: steps that the loop runs, one per turn, whenever it has nothing else to do.
void when_idle(std::function<void()> step);

}  // namespace hostkit::headless
