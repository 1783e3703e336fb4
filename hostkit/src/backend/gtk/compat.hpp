// The few places where WebKitGTK versions differ, so that the rest of the backend never
// branches on them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace hostkit::gtk::compat {

// Queues a script in the view's current document without waiting for its result.
inline void evaluate_script(WebKitWebView* view, const char* script) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
#else
  webkit_web_view_run_javascript(view, script, nullptr, nullptr, nullptr);
#endif
}

}  // namespace hostkit::gtk::compat
