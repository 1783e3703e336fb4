// The engine's web process under a view. When it ends, the page it held is gone and the view
// shows nothing, so the view loads its address again in a new process; a process that keeps
// ending is not restarted on its own, so that the program never spins on a page that kills
// it.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "hostkit/fatal.hpp"
#include "seam/backend.hpp"
#include "window_record.hpp"

namespace hostkit::gtk {
namespace {

// A view gets at most this many restarts in any span of this length.
constexpr std::size_t MAX_QUICK_RESTARTS = 3;
constexpr gint64 QUICK_RESTART_SPAN_US = 60 * G_USEC_PER_SEC;

std::string_view reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed or was killed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "it was ended on request";
  }
  return "for a reason the engine does not name";
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  std::string address = uri ? uri : "";
  gint64 now = g_get_monotonic_time();
  std::erase_if(record.web_process_restarts,
                [now](gint64 at) { return now - at >= QUICK_RESTART_SPAN_US; });
  if (record.web_process_restarts.size() >= MAX_QUICK_RESTARTS) {
    write_stderr(fmt::format(
        "the web engine's process of a window ended ({}); it was restarted {} times within {} s, "
        "so {} is not loaded again\n",
        reason_text(reason), MAX_QUICK_RESTARTS, QUICK_RESTART_SPAN_US / G_USEC_PER_SEC, address));
    return;
  }
  record.web_process_restarts.push_back(now);
  write_stderr(fmt::format("the web engine's process of a window ended ({}); loading {} again\n",
                           reason_text(reason), address));
  // Out of the engine's signal: the load starts the new process.
  backend::post_to_loop([id = record.id, address = std::move(address)] {
    if (WindowRecord* live = find_record(id)) webkit_web_view_load_uri(live->view, address.c_str());
  });
}

}  // namespace

void restart_ended_web_processes(WindowRecord& record) {
  g_signal_connect(record.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &record);
}

}  // namespace hostkit::gtk
