// The web engine's own objects behind a page view, reached through an action that runs on
// the event-loop thread.
#pragma once

#include <cstdint>
#include <functional>

#include "hostkit/error.hpp"
#include "hostkit/window.hpp"

namespace hostkit {

// Valid only while the action it was handed to runs.
class NativeViewHandle {
 public:
  explicit NativeViewHandle(std::uint64_t view) : view_(view) {}
  std::uint64_t view() const { return view_; }

 private:
  std::uint64_t view_;
};

using NativeViewAction = std::function<void(NativeViewHandle)>;

// Runs the action once on the event-loop thread with the view's handle. Called from an own
// callback on that thread, it runs before the call returns and a fatal stop inside it ends
// as one in that callback would; otherwise it is dispatched as a loop-dispatched callback
// (posted when called from another thread). An error when the view is gone.
Result<void> with_native_view(const PageView& view, NativeViewAction action);

// The engine's switch for the page's sound.
class MuteControl {
 public:
  explicit MuteControl(std::uint64_t view) : view_(view) {}
  std::uint64_t view() const { return view_; }

 private:
  std::uint64_t view_;
};

// The view's mute control; an error when the engine offers none. Loop thread only.
Result<MuteControl> mute_control(const NativeViewHandle& handle);
// Loop thread only.
Result<void> set_view_muted(const MuteControl& control, bool muted);

}  // namespace hostkit
