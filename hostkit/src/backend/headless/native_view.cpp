// Headless engine controls: the mute state lives in the view's record.
#include "seam/native_view.hpp"
#include "desktop_state.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::backend {

// Changes nothing; it only fails by injection or when the view has no record, in that order.
Result<void> mute_control(WindowId view) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("mute_control")) return std::unexpected(*failure);
  auto record = headless::record_of(view);
  if (!record) return std::unexpected(record.error());
  return {};
}

// The injected failure is checked before the record, so it wins even for a view that is gone. Only
// after both checks is `muted` written into the view's record.
Result<void> set_view_muted(WindowId view, bool muted) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (auto failure = headless::injected_failure("set_view_muted")) {
    return std::unexpected(*failure);
  }
  auto record = headless::record_of(view);
  if (!record) return std::unexpected(record.error());
  (*record)->view.muted = muted;
  return {};
}

}  // namespace hostkit::backend
