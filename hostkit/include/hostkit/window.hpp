// Windows, their web views and the operations on them.
//
// Every operation is a request to the event-loop thread: called on it, it takes effect
// before it returns; called from another thread, it is posted there, and a query waits
// for its answer. An operation that cannot be delivered answers an error.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hostkit/error.hpp"
#include "hostkit/url.hpp"

namespace hostkit {

namespace core {
struct AppState;
struct WindowState;
}  // namespace core

class AppRef;

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

// A top-level window with its one web view, addressed by its label.
class AppWindow {
 public:
  explicit AppWindow(std::shared_ptr<core::WindowState> state) : state_(std::move(state)) {}
  const std::shared_ptr<core::WindowState>& state() const { return state_; }
  friend bool operator==(const AppWindow& a, const AppWindow& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<core::WindowState> state_;
};

// The web view inside a window.
class PageView {
 public:
  explicit PageView(std::shared_ptr<core::WindowState> state) : state_(std::move(state)) {}
  const std::shared_ptr<core::WindowState>& state() const { return state_; }

 private:
  std::shared_ptr<core::WindowState> state_;
};

std::optional<AppWindow> find_window(const AppRef& app, std::string_view label);
const std::string& window_label(const AppWindow& window);
AppRef window_app(const AppWindow& window);
PageView window_page_view(const AppWindow& window);
AppWindow owner_window(const PageView& view);

Result<void> show_window(const AppWindow& window);
Result<void> hide_window(const AppWindow& window);
Result<void> focus_window(const AppWindow& window);
Result<void> set_window_fullscreen(const AppWindow& window, bool fullscreen);
Result<bool> is_window_fullscreen(const AppWindow& window);
Result<bool> is_window_maximizable(const AppWindow& window);
Result<void> set_window_maximizable(const AppWindow& window, bool maximizable);
Result<void> maximize_window(const AppWindow& window);
Result<void> set_window_resizable(const AppWindow& window, bool resizable);
// A minimized window counts as visible.
Result<bool> is_window_visible(const AppWindow& window);
Result<std::string> get_window_title(const AppWindow& window);
Result<void> set_window_title(const AppWindow& window, std::string_view title);
// Moves the window's outer top-left corner, in physical pixels.
Result<void> set_window_position(const AppWindow& window, PhysicalPosition position);
Result<Monitor> monitor_of_window(const AppWindow& window);
// The outer size, frame included, in physical pixels.
Result<PhysicalSize> window_outer_size(const AppWindow& window);

// Queues a script for execution in the view's current document; it does not wait for it.
Result<void> run_page_script(const PageView& view, std::string script);

// Blocks the calling thread for the duration.
void sleep_for(std::chrono::milliseconds duration);

// ----- notices ---------------------------------------------------------------------------

// A pending close of a window; the window-event hooks may cancel it.
class CloseRequest {
 public:
  CloseRequest() : cancelled_(std::make_shared<bool>(false)) {}
  bool cancelled() const { return *cancelled_; }

 private:
  friend void cancel_close(const CloseRequest& request);
  std::shared_ptr<bool> cancelled_;
};

// Answers the pending close with cancel: the window stays open.
void cancel_close(const CloseRequest& request);

struct CloseRequested {
  CloseRequest request;
};
struct Destroyed {};
struct FocusChanged {
  bool focused = false;
};
struct Moved {
  PhysicalPosition position;
};
struct Resized {
  PhysicalSize size;
};
struct ScaleFactorChanged {
  double scale_factor = 1.0;
  PhysicalSize inner_size;
};
struct FileDrop {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::drop;
  std::vector<std::string> paths;
  PhysicalPosition position;
};
using WindowNotice = std::variant<CloseRequested, Destroyed, FocusChanged, Moved, Resized,
                                  ScaleFactorChanged, FileDrop>;

enum class PageLoadPhase { started, finished };

struct PageLoadInfo {
  Url url;
  PageLoadPhase phase = PageLoadPhase::started;
};

}  // namespace hostkit
