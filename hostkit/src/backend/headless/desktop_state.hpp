// The in-memory desktop behind the headless backend.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "hostkit_headless/desktop.hpp"
#include "seam/backend.hpp"

namespace hostkit::headless {

struct Desktop {
  // What functions that are safe from any thread touch.
  std::mutex mutex;
  std::filesystem::path user_data_dir;
  std::map<std::string, std::string, std::less<>> failures;
  std::vector<std::chrono::milliseconds> sleeps;

  // The rest belongs to the loop thread, which the seam functions check they run on.
  std::vector<Monitor> monitors;
  PhysicalSize frame_extent;
  PhysicalPosition cursor;
  std::map<backend::WindowId, WindowRecord> windows;
  backend::WindowId next_id = 1;

  // The loop.
  std::mutex loop_mutex;
  std::condition_variable loop_wake;
  std::deque<std::function<void()>> messages;
  std::deque<std::function<void()>> idle_steps;
  bool quit_requested = false;
};

Desktop& desktop();

// The injected failure of an operation, if any.
std::optional<PlatformError> injected_failure(std::string_view operation);

// The window record of an id, or the error that it is gone.
Result<WindowRecord*> record_of(backend::WindowId id);

backend::WindowId id_of(std::string_view label);

// Forgets every window, failure, recording and setting of the desktop (reset() also forgets
// the core's pending callbacks).
void reset_desktop();

}  // namespace hostkit::headless
