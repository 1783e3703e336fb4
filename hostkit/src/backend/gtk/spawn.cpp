/*
 * Starts a program with posix_spawnp, with its own name as argv[0] before the given arguments,
 * then waits for the child on a detached thread.
 */
#include "spawn.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace hostkit::gtk {

Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned{program};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of owned, so owned must outlive the spawn call.
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  // posix_spawnp returns the error number instead of setting errno.
  int failed = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failed != 0) {
    return platform_error(fmt::format("cannot start {}: {}", program, std::strerror(failed)));
  }
  std::thread([child] {
    int status = 0;
    // Retries only after a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace hostkit::gtk
