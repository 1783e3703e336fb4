// The stages of run_app, apart so that tests can drive an application without the
// process ending at its exit.
#pragma once

#include <memory>

#include "core/app_state.hpp"
#include "hostkit/app.hpp"

namespace hostkit::core {

// Prepares the backend and the plugins; an error means the application cannot be built.
Result<std::shared_ptr<AppState>> build_app(AppBuilder builder, BuiltInContext context);

// The start event of the loop: creates the profile folder and every configured window,
// then calls the setup hook once. A failure is the fatal stop "Failed to setup app: …".
void start_app(AppState& app);

// After the loop has ended: unwinds with the pending fatal stop, or runs the exit hooks
// and the clean-up and ends the process with the exit code.
[[noreturn]] void finish_app(AppState& app);

// Calls every window-event hook with the notice about the window, in registration order.
void for_each_window_hook(AppState& app, const std::shared_ptr<WindowState>& window,
                          const WindowNotice& notice);

// The exit hooks of the plugins and the framework's clean-up, without ending the process.
void clean_up_at_exit(AppState& app);

}  // namespace hostkit::core
