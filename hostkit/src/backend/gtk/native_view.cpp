// The engine's own controls of a view: WebKit mutes a view's media itself.
#include "backend/native_view.hpp"

#include "window_record.hpp"

namespace hostkit::backend {

Result<void> mute_control(WindowId view) {
  return gtk::with_record(view, [](gtk::WindowRecord&) {});
}

Result<void> set_view_muted(WindowId view, bool muted) {
  return gtk::with_record(
      view, [&](gtk::WindowRecord& record) { webkit_web_view_set_is_muted(record.view, muted); });
}

}  // namespace hostkit::backend
