/*
 * Implements the public window functions; each sends one backend call for the window to the loop
 * thread through the request helper. On the loop thread the helper checks that the window still
 * lives, and if not it answers an error naming the window's label, so no backend call reaches a
 * destroyed window. AppWindow and PageView wrap the same shared window state, so a page view maps
 * straight to its owner window and a page script goes through the same check. find_window searches
 * the application's window list under the application mutex.
 */
#include "hostkit/window.hpp"

#include <fmt/format.h>

#include "core/app_state.hpp"
#include "core/dispatch.hpp"

namespace hostkit {
namespace {

// Sends one request for the window to the loop thread; a destroyed window answers an error.
template <class Request>
auto request(const AppWindow& window, Request&& operation)
    -> std::invoke_result_t<Request, backend::WindowId> {
  const auto& state = window.state();
  // The alive flag is read inside the loop call, not before it, so the check and the backend call
  // see the window in the same state.
  return core::on_loop([&]() -> std::invoke_result_t<Request, backend::WindowId> {
    if (!state->alive) {
      return platform_error(fmt::format("window \"{}\" no longer exists", state->label));
    }
    return operation(state->id);
  });
}

}  // namespace

std::optional<AppWindow> find_window(const AppRef& app, std::string_view label) {
  std::lock_guard lock(app.state()->mutex);
  for (const auto& window : app.state()->windows) {
    if (window->label == label) return AppWindow(window);
  }
  return std::nullopt;
}

const std::string& window_label(const AppWindow& window) { return window.state()->label; }

AppRef window_app(const AppWindow& window) { return AppRef(window.state()->app.lock()); }

PageView window_page_view(const AppWindow& window) { return PageView(window.state()); }

AppWindow owner_window(const PageView& view) { return AppWindow(view.state()); }

Result<void> show_window(const AppWindow& window) { return request(window, backend::show_window); }
Result<void> hide_window(const AppWindow& window) { return request(window, backend::hide_window); }
Result<void> focus_window(const AppWindow& window) {
  return request(window, backend::focus_window);
}
Result<void> set_window_fullscreen(const AppWindow& window, bool fullscreen) {
  // Arguments are captured by reference; request returns the lambda's own result, so the lambda
  // has already run by the time request returns.
  return request(
      window, [&](backend::WindowId id) { return backend::set_window_fullscreen(id, fullscreen); });
}
Result<bool> is_window_fullscreen(const AppWindow& window) {
  return request(window, backend::is_window_fullscreen);
}
Result<bool> is_window_maximizable(const AppWindow& window) {
  return request(window, backend::is_window_maximizable);
}
Result<void> set_window_maximizable(const AppWindow& window, bool maximizable) {
  return request(window, [&](backend::WindowId id) {
    return backend::set_window_maximizable(id, maximizable);
  });
}
Result<void> maximize_window(const AppWindow& window) {
  return request(window, backend::maximize_window);
}
Result<void> set_window_resizable(const AppWindow& window, bool resizable) {
  return request(
      window, [&](backend::WindowId id) { return backend::set_window_resizable(id, resizable); });
}
Result<bool> is_window_visible(const AppWindow& window) {
  return request(window, backend::is_window_visible);
}
Result<std::string> get_window_title(const AppWindow& window) {
  return request(window, backend::get_window_title);
}
Result<void> set_window_title(const AppWindow& window, std::string_view title) {
  return request(window, [&](backend::WindowId id) {
    return backend::set_window_title(id, std::string(title));
  });
}
Result<void> set_window_position(const AppWindow& window, PhysicalPosition position) {
  return request(window,
                 [&](backend::WindowId id) { return backend::set_window_position(id, position); });
}
Result<Monitor> monitor_of_window(const AppWindow& window) {
  return request(window, backend::monitor_of_window);
}
Result<PhysicalSize> window_outer_size(const AppWindow& window) {
  return request(window, backend::window_outer_size);
}

Result<void> run_page_script(const PageView& view, std::string script) {
  return request(owner_window(view),
                 [&](backend::WindowId id) { return backend::run_page_script(id, script); });
}

void sleep_for(std::chrono::milliseconds duration) { backend::sleep_for(duration); }

// Writes through the pointer the request holds, which is why a const request can still be
// cancelled.
void cancel_close(const CloseRequest& request) { *request.cancelled_ = true; }

}  // namespace hostkit
