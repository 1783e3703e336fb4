// Headless engine controls: the mute state lives in the view's record.
#include "backend/native_view.hpp"
#include "desktop_state.hpp"

namespace hostkit::backend {

Result<void> mute_control(WindowId view) {
  if (auto failure = headless::injected_failure("mute_control")) return std::unexpected(*failure);
  auto record = headless::record_of(view);
  if (!record) return std::unexpected(record.error());
  return {};
}

Result<void> set_view_muted(WindowId view, bool muted) {
  if (auto failure = headless::injected_failure("set_view_muted")) {
    return std::unexpected(*failure);
  }
  auto record = headless::record_of(view);
  if (!record) return std::unexpected(record.error());
  std::lock_guard lock(headless::desktop().mutex);
  (*record)->view.muted = muted;
  return {};
}

}  // namespace hostkit::backend
