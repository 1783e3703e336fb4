// The part of the headless test API that drives hostkit's core: an application run without
// the process ending at its exit. It sits outside the backend, which knows nothing of the
// core, and goes into the headless library alone.
#include "backend/headless/desktop_state.hpp"
#include "core/app_runtime.hpp"
#include "core/dispatch.hpp"
#include "hostkit_headless/desktop.hpp"

namespace hostkit::headless {

void reset() {
  reset_desktop();
  core::reset_dispatch();
}

Result<AppRef> start_app(AppBuilder builder, BuiltInContext context) {
  auto app = core::build_app(std::move(builder), std::move(context));
  if (!app) return std::unexpected(app.error());
  std::shared_ptr<core::AppState> state = *app;
  core::deliver(core::CallbackKind::loop_dispatched, [state] { core::start_app(*state); });
  return AppRef(state);
}

std::optional<int> requested_exit() {
  auto app = core::current_app();
  if (!app) return std::nullopt;
  std::lock_guard lock(app->mutex);
  return app->exit_code;
}

bool loop_stopped_by_fatal_stop() { return core::fatal_stop_pending(); }

void clean_up_at_exit(const AppRef& app) { core::clean_up_at_exit(*app.state()); }

}  // namespace hostkit::headless
