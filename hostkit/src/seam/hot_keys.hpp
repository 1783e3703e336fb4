// The seam for system-wide hot keys; their presses are reported through seam/events.hpp.
#pragma once

#include "hostkit/error.hpp"
#include "hostkit/shortcut.hpp"

namespace hostkit::backend {

// Takes the chord as a hot key of the whole desktop, without key repeat: holding it down
// gives one press. An error when the system refuses it (another program holds it).
Result<void> register_hot_key(const KeyChord& chord);
void unregister_hot_key(const KeyChord& chord);

// Blocks the calling thread, never the loop thread, until the chord's keys have been let
// go; at once when they are up already. Safe from any thread.
void wait_for_hot_key_release(const KeyChord& chord);

}  // namespace hostkit::backend
