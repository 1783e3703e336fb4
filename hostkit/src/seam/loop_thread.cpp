/*
 * Records which thread is the event-loop thread. When a loop-only function runs elsewhere, it
 * aborts after naming that function and the calling thread.
 */
#include "seam/loop_thread.hpp"

#include <fmt/format.h>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "hostkit/fatal.hpp"

namespace hostkit::backend {
namespace {

// A default thread id matches no running thread, so on_loop_thread is false everywhere until
// mark_loop_thread runs.
std::atomic<std::thread::id> loop_thread{};

}  // namespace

void mark_loop_thread() { loop_thread = std::this_thread::get_id(); }

bool on_loop_thread() { return loop_thread.load() == std::this_thread::get_id(); }

void loop_thread_violated(std::source_location where) {
  write_stderr(
      fmt::format("{} runs on the event-loop thread only, but thread '{}' called it "
                  "({}:{})\n",
                  where.function_name(), current_thread_name(), where.file_name(), where.line()));
  std::abort();
}

}  // namespace hostkit::backend
