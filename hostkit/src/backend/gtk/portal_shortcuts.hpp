// System-wide hot keys through the desktop portal's GlobalShortcuts interface, for desktop
// sessions where no program may grab keys (Wayland). Each chord gets a portal session of its
// own, since a session binds its shortcuts once and is the unit the portal releases.
#pragma once

#include <functional>
#include <string>

#include "hostkit/error.hpp"
#include "hostkit/shortcut.hpp"

namespace hostkit::gtk::portal {

// Creates a session and binds the chord in it as one shortcut, with the chord as the
// preferred trigger; the desktop may bind other keys, which is the player's choice. The
// portal answers later and may ask the player first, so the caller waits in a nested loop,
// as for a message box. An error names why there is no shortcut: no portal, no such
// interface, no session, or the player declined. On the event-loop thread.
Result<void> register_hot_key(const KeyChord& chord);
// Closes the chord's session; nothing when the chord is not registered. On the loop thread.
void unregister_hot_key(const KeyChord& chord);
// Blocks until the portal reports the chord's shortcut inactive again; at once when it is.
// Safe from any thread but the loop thread.
void wait_for_hot_key_release(const KeyChord& chord);

// Where the activation token of a press goes, before the press is reported: the desktop's
// leave for the window it brings up to take the focus. On the loop thread.
void set_activation_token_sink(std::function<void(const std::string& token)> sink);

// The chord in the portal's trigger form: modifiers and an XKB key name joined by "+",
// as "ALT+a", "F11" or "Escape".
std::string trigger_text(const KeyChord& chord);

}  // namespace hostkit::gtk::portal
