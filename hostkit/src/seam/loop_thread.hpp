// The event-loop thread as both sides of the seam know it, and the check that a loop-only
// seam function runs there.
#pragma once

#include <source_location>

namespace hostkit::backend {

// Makes the calling thread the event-loop thread; the core does this before initialize.
// Safe from any thread.
void mark_loop_thread();
// Safe from any thread.
bool on_loop_thread();

// Writes to standard error which function was called off the loop thread and from which
// thread, then aborts: the toolkits' objects belong to that one thread.
[[noreturn]] void loop_thread_violated(std::source_location where);

}  // namespace hostkit::backend

// The first line of every seam function that is not marked safe from any thread. Active in
// every build, unlike assert: a call from the wrong thread corrupts the toolkit silently.
#define HOSTKIT_ASSERT_LOOP_THREAD()                                             \
  do {                                                                           \
    if (!::hostkit::backend::on_loop_thread()) {                                 \
      ::hostkit::backend::loop_thread_violated(std::source_location::current()); \
    }                                                                            \
  } while (false)
