// Test API of the headless hot keys.
#pragma once

#include <string>
#include <vector>

#include "hostkit/shortcut.hpp"

namespace hostkit::headless {

// The chord goes down. A registered hot key reports its press, once while it stays down
// (no key repeat); any other chord goes to the focused program and reports nothing. Call
// it on the loop thread, as the desktop would.
void press_chord(const KeyChord& chord);
// The chord's keys go up; the facility's thread waiting for that reports the release.
void release_chord(const KeyChord& chord);

// From now on the chord cannot be registered: as if another program held it.
void refuse_chord(const KeyChord& chord, std::string text = "held by another program");

// The chords registered as hot keys, in registration order.
std::vector<KeyChord> registered_chords();

// Forgets every hot key and refusal and lets every held chord go up (part of reset()).
void forget_hot_keys();

}  // namespace hostkit::headless
