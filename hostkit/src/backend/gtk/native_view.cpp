// The engine's own controls of a view: WebKit mutes a view's media itself.
#include "seam/native_view.hpp"

#include "seam/loop_thread.hpp"
#include "window_record.hpp"

namespace hostkit::backend {

Result<void> mute_control(WindowId view) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(view, [](gtk::WindowRecord&) {});
}

Result<void> set_view_muted(WindowId view, bool muted) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  return gtk::with_record(
      view, [&](gtk::WindowRecord& record) { webkit_web_view_set_is_muted(record.view, muted); });
}

}  // namespace hostkit::backend
