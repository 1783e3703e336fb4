// Test API of the headless program launcher: launches are recorded, never started.
#pragma once

#include <string>
#include <vector>

namespace hostkit::headless {

struct LaunchedProgram {
  std::string program;
  std::vector<std::string> args;
  friend bool operator==(const LaunchedProgram&, const LaunchedProgram&) = default;
};

std::vector<LaunchedProgram> launched_programs();
void forget_launches();

}  // namespace hostkit::headless
