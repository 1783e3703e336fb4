// What a fatal stop throws. Only hostkit's dispatchers catch it.
#pragma once

namespace hostkit::core {

// Deliberately not derived from std::exception, so that a generic handler in own code
// cannot swallow a fatal stop.
struct FatalStop {};

// Gives the calling thread its name for diagnostics (and for the OS where it can).
void name_current_thread(const char* name);

}  // namespace hostkit::core
