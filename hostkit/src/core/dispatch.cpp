/*
 * Runs own callbacks one at a time on the loop thread. A callback arriving while another runs is
 * queued and run after it in arrival order. A fatal stop either aborts at once or quits the loop,
 * and then blocks all later deliveries.
 */
#include "core/dispatch.hpp"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <utility>

#include "core/fatal_stop.hpp"

namespace hostkit::core {
namespace {

std::atomic<bool> fatal_pending{false};

// Touched on the loop thread only.
bool in_callback = false;
std::deque<std::pair<CallbackKind, std::function<void()>>> waiting;

void run_guarded(CallbackKind kind, const std::function<void()>& callback) {
  try {
    callback();
  } catch (const FatalStop&) {
    if (kind == CallbackKind::engine_called) {
      // The stop cannot unwind through the engine that called us.
      std::abort();
    }
    fatal_pending = true;
    backend::quit_loop();
  }
}

}  // namespace

bool fatal_stop_pending() { return fatal_pending; }

bool delivering() { return backend::on_loop_thread() && in_callback; }

void reset_dispatch() {
  fatal_pending = false;
  in_callback = false;
  waiting.clear();
}

void deliver(CallbackKind kind, std::function<void()> callback) {
  if (fatal_pending) return;
  if (in_callback) {
    waiting.emplace_back(kind, std::move(callback));
    return;
  }
  in_callback = true;
  run_guarded(kind, callback);
  // Draining stops at a fatal stop. Whatever is still queued is dropped by the clear below.
  while (!waiting.empty() && !fatal_pending) {
    auto [next_kind, next] = std::move(waiting.front());
    waiting.pop_front();
    run_guarded(next_kind, next);
  }
  waiting.clear();
  in_callback = false;
}

}  // namespace hostkit::core
