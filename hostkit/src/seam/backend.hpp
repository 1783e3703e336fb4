// The seam between hostkit's core and a desktop backend.
//
// The core calls these functions; exactly one backend (headless or gtk) defines them. What
// a backend reports back is in seam/events.hpp. Everything in the seam runs on the event-loop
// thread unless it says otherwise, and the backends check it (seam/loop_thread.hpp). Nothing
// in the seam may name a toolkit type.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostkit/assets.hpp"
#include "hostkit/error.hpp"
#include "hostkit/settings.hpp"
#include "hostkit/window.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::backend {

using WindowId = std::uint64_t;

// ----- the event loop ----------------------------------------------------------------------

struct LoopStart {
  std::string identifier;
  // The application's name as the desktop shows it (e.g. as the sender of notifications).
  std::string product_name;
  std::shared_ptr<const Assets> assets;
};

// Prepares the backend for one application (display connection, engine context). Called
// once, on the thread that becomes the event-loop thread.
Result<void> initialize(const LoopStart& start);
// Runs the loop on the calling thread until quit_loop; messages posted before run_loop
// run first, in order.
void run_loop();
// Ends run_loop after the message being handled. Safe from any thread.
void quit_loop();
// Queues a closure for the loop thread and wakes the loop. Safe from any thread.
void post_to_loop(std::function<void()> message);
// Runs the step at once on the loop thread, or queues it there from any other. Safe from any
// thread.
template <class Step>
void on_loop_now_or_posted(Step&& step) {
  if (on_loop_thread()) {
    step();
  } else {
    post_to_loop(std::forward<Step>(step));
  }
}

// Blocks the calling thread (the headless backend records the duration instead). Safe from
// any thread.
void sleep_for(std::chrono::milliseconds duration);

// The per-user folder for local application data; profiles are made inside it. Safe from
// any thread, like the three below.
std::filesystem::path user_data_dir();

// The base address at which built-in pages are served ("scheme://host/").
std::string local_address();
// The custom protocols registered with the web views (their names).
std::vector<std::string> custom_protocols();
// The backend's page script that sets __HOSTKIT_INTERNALS__.transport; it runs after the
// page API and before the plugins' scripts. Empty where the backend runs no pages.
std::string transport_script();

// ----- windows and web views -----------------------------------------------------------

struct WindowCreation {
  const WindowSettings* settings = nullptr;
  // The address the web view starts on (built-in paths already resolved).
  std::string start_address;
  // The web engine's profile folder, which exists when the window is created.
  std::filesystem::path profile_dir;
  // Scripts added to every page before the page's own scripts run, in order.
  std::vector<std::string> page_scripts;
  // The application's default window icon, when it has one.
  std::optional<IconBitmap> icon;
};

Result<WindowId> create_window(const WindowCreation& creation);
// Destroys the window at once; the backend reports events::window_destroyed.
void destroy_window(WindowId window);

Result<void> show_window(WindowId window);
Result<void> hide_window(WindowId window);
Result<void> focus_window(WindowId window);
Result<void> set_window_fullscreen(WindowId window, bool fullscreen);
Result<bool> is_window_fullscreen(WindowId window);
Result<bool> is_window_maximizable(WindowId window);
Result<void> set_window_maximizable(WindowId window, bool maximizable);
Result<void> maximize_window(WindowId window);
Result<void> set_window_resizable(WindowId window, bool resizable);
Result<bool> is_window_visible(WindowId window);
Result<std::string> get_window_title(WindowId window);
Result<void> set_window_title(WindowId window, const std::string& title);
Result<void> set_window_position(WindowId window, PhysicalPosition position);
Result<Monitor> monitor_of_window(WindowId window);
Result<PhysicalSize> window_outer_size(WindowId window);

Result<void> run_page_script(WindowId window, const std::string& script);

}  // namespace hostkit::backend
