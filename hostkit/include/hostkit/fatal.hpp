// The fatal stop: the end of a failure that normal operation cannot produce.
//
// It writes the thread's name, the source position and the message to standard error,
// then unwinds to the dispatcher of the callback it happens in. What follows depends on
// that dispatcher (see hostkit/src/core/dispatch.hpp): an exit with status 101 from the
// main thread or a loop-dispatched callback, an immediate termination from an
// engine-called callback, the end of the task on the async run time.
#pragma once

#include <functional>
#include <source_location>
#include <string_view>
#include <type_traits>
#include <utility>

#include "hostkit/error.hpp"

namespace hostkit {

[[noreturn]] void fatal_stop(std::string_view message,
                             std::source_location where = std::source_location::current());

// The value of a result whose failure normal operation cannot produce; a failure is the
// fatal stop with the error's description, at the caller's position.
template <class T>
T value_or_stop(Result<T> result, std::source_location where = std::source_location::current()) {
  if (!result) fatal_stop(debug_description(result.error()), where);
  if constexpr (!std::is_void_v<T>) return *std::move(result);
}

// Writes the text to standard error as it is, unbuffered.
void write_stderr(std::string_view text);

// The name the current thread was given by hostkit ("main" for the event-loop thread),
// or "<unnamed>".
std::string_view current_thread_name();

// Runs the program entry on the calling thread, which becomes the thread "main", and
// turns its outcome into the process's exit status: 0 when it returns, 101 when a fatal
// stop unwinds out of it.
int run_program(const std::function<void()>& entry);

}  // namespace hostkit
