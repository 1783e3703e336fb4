// Headless launches: recorded for the test instead of started.
#include <mutex>

#include "desktop_state.hpp"
#include "hostkit_headless/launches.hpp"
#include "seam/launch.hpp"

namespace hostkit {
namespace {

// The mutex guards the list because launch_program has no loop-thread check, and the test reads
// the list through launched_programs.
struct Launches {
  std::mutex mutex;
  std::vector<headless::LaunchedProgram> launched;
};

Launches& launches() {
  static auto* instance = new Launches;
  return *instance;
}

}  // namespace

namespace backend {

// An injected "launch_program" failure returns before anything is recorded, so a failed launch
// leaves no entry. Otherwise program and args are appended in call order.
Result<void> launch_program(const std::string& program, const std::vector<std::string>& args) {
  if (auto failure = headless::injected_failure("launch_program")) {
    return std::unexpected(*failure);
  }
  std::lock_guard lock(launches().mutex);
  launches().launched.push_back({program, args});
  return {};
}

}  // namespace backend

namespace headless {

std::vector<LaunchedProgram> launched_programs() {
  std::lock_guard lock(launches().mutex);
  return launches().launched;
}

void forget_launches() {
  std::lock_guard lock(launches().mutex);
  launches().launched.clear();
}

}  // namespace headless
}  // namespace hostkit
