// The event-loop rules: which thread runs what, and how callbacks of own code are called.
#pragma once

#include <functional>
#include <future>
#include <type_traits>

#include "seam/backend.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit::core {

// Own callbacks come in kinds that end differently on a fatal stop inside them.
enum class CallbackKind {
  // Setup hook, window-event hooks, tray handlers, native-view actions: the loop finishes
  // the current message, then the process exits with 101 without exit hooks.
  loop_dispatched,
  // Page-load hook, shortcut handler, command handler: the process is terminated at once.
  engine_called,
};

// Runs an own callback on the loop thread under hostkit's no-re-entry rule: a callback
// delivered while another one runs (a blocking message box spins a nested loop) waits
// and runs after it returns, in arrival order.
void deliver(CallbackKind kind, std::function<void()> callback);

// True on the loop thread while an own callback runs.
bool delivering();

// True once a loop-dispatched callback made a fatal stop; nothing more is delivered.
bool fatal_stop_pending();

// Forgets a pending fatal stop and any waiting callbacks (for a fresh application in tests).
void reset_dispatch();

// Runs the request on the loop thread and gives its answer: at once on that thread,
// otherwise posted there while the caller waits.
template <class Request>
auto on_loop(Request&& request) -> std::invoke_result_t<Request> {
  if (backend::on_loop_thread()) return request();
  using Answer = std::invoke_result_t<Request>;
  auto task = std::make_shared<std::packaged_task<Answer()>>(std::forward<Request>(request));
  auto answer = task->get_future();
  backend::post_to_loop([task] { (*task)(); });
  return answer.get();
}

}  // namespace hostkit::core
