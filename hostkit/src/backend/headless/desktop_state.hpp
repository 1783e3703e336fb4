// The in-memory desktop behind the headless backend.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "backend/backend.hpp"
#include "hostkit_headless/desktop.hpp"

namespace hostkit::headless {

struct Desktop {
  std::recursive_mutex mutex;
  std::vector<Monitor> monitors;
  PhysicalSize frame_extent;
  PhysicalPosition cursor;
  std::filesystem::path user_data_dir;
  std::map<std::string, std::string, std::less<>> failures;
  std::map<backend::WindowId, WindowRecord> windows;
  backend::WindowId next_id = 1;
  std::vector<std::chrono::milliseconds> sleeps;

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

}  // namespace hostkit::headless
