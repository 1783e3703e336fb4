/*
 * Names threads, writes diagnostics to standard error and turns a fatal stop into a process exit
 * code. fatal_stop prints the calling thread's name, the source location and the message, then
 * throws FatalStop. run_program names the main thread, runs the entry, and returns 101 when a
 * FatalStop reaches it or 0 when the entry returns normally.
 */
#include "hostkit/fatal.hpp"

#include <pthread.h>
#include <unistd.h>

#include <fmt/format.h>
#include <string>

#include "core/fatal_stop.hpp"

namespace hostkit {
namespace {

// Per thread, so each thread reports the name it gave itself; it stays empty until
// name_current_thread runs on that thread.
thread_local std::string thread_name;

}  // namespace

namespace core {

void name_current_thread(const char* name) {
  thread_name = name;
  // The OS keeps at most 15 bytes; longer names stay ours alone.
  std::string os_name = thread_name.substr(0, 15);
  pthread_setname_np(pthread_self(), os_name.c_str());
}

}  // namespace core

std::string_view current_thread_name() {
  return thread_name.empty() ? std::string_view("<unnamed>") : std::string_view(thread_name);
}

void write_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    // A failed or zero-byte write ends the loop, since there is nowhere left to report the
    // failure.
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void fatal_stop(std::string_view message, std::source_location where) {
  write_stderr(fmt::format("thread '{}' stopped at {}:{}:{}:\n{}\n", current_thread_name(),
                           where.file_name(), where.line(), where.column(), message));
  throw core::FatalStop{};
}

int run_program(const std::function<void()>& entry) {
  core::name_current_thread("main");
  try {
    entry();
  } catch (const core::FatalStop&) {
    return 101;
  }
  return 0;
}

}  // namespace hostkit
