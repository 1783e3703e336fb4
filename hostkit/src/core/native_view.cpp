#include "hostkit/native_view.hpp"

#include <fmt/format.h>
#include <cassert>

#include "core/app_state.hpp"
#include "core/dispatch.hpp"
#include "seam/native_view.hpp"

namespace hostkit {
namespace {

std::unexpected<PlatformError> view_gone(const core::WindowState& state) {
  return platform_error(fmt::format("the web view of window \"{}\" no longer exists", state.label));
}

}  // namespace

Result<void> with_native_view(const PageView& view, NativeViewAction action) {
  std::shared_ptr<core::WindowState> state = view.state();
  if (core::delivering()) {
    // Called from an own callback: run now, and a fatal stop unwinds to that callback's
    // dispatcher. Queuing it would break the promise that it has run when we return.
    if (!state->alive) return view_gone(*state);
    action(NativeViewHandle(state->id));
    return {};
  }
  return core::on_loop([&]() -> Result<void> {
    if (!state->alive) return view_gone(*state);
    core::deliver(core::CallbackKind::loop_dispatched,
                  [id = state->id, action = std::move(action)] { action(NativeViewHandle(id)); });
    return {};
  });
}

Result<MuteControl> mute_control(const NativeViewHandle& handle) {
  assert(backend::on_loop_thread());
  auto offered = backend::mute_control(handle.view());
  if (!offered) return std::unexpected(offered.error());
  return MuteControl(handle.view());
}

Result<void> set_view_muted(const MuteControl& control, bool muted) {
  assert(backend::on_loop_thread());
  return backend::set_view_muted(control.view(), muted);
}

}  // namespace hostkit
