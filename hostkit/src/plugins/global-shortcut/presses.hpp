// What the core needs of the "global-shortcut" plugin to deliver a hot key's press.
#pragma once

#include <memory>

#include "core/app_state.hpp"
#include "hostkit/shortcut.hpp"

namespace hostkit::plugins {

using SharedChordHandler = std::shared_ptr<const ChordHandler>;

// The handler of a chord the application holds as a hot key; none for any other chord.
SharedChordHandler chord_handler(core::AppState& app, const KeyChord& chord);

// Reports the chord's release to the handler from a thread of its own, which waits for the
// keys to go up.
void report_release(const AppRef& app, const KeyChord& chord, const SharedChordHandler& handler);

}  // namespace hostkit::plugins
