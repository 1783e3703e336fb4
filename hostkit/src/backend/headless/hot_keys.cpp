// Headless hot keys: the registered chords, the refused ones and the ones held down.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "hostkit_headless/hot_keys.hpp"
#include "seam/events.hpp"
#include "seam/hot_keys.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit {
namespace {

// One mutex guards all three lists and the condition variable. `registered` keeps registration
// order, and `refusals` is checked before `registered`. `down` holds the chords whose keys are
// held now.
struct HotKeyDesk {
  std::mutex mutex;
  // Notified by release_chord and forget_hot_keys, so each waiter in wait_for_hot_key_release
  // checks `down` again for its own chord.
  std::condition_variable went_up;
  std::vector<KeyChord> registered;
  std::vector<std::pair<KeyChord, std::string>> refusals;
  std::vector<KeyChord> down;
};

HotKeyDesk& desk() {
  // Never destroyed: detached release threads may wait on it while the process ends.
  static auto* instance = new HotKeyDesk;
  return *instance;
}

bool contains(const std::vector<KeyChord>& chords, const KeyChord& chord) {
  return std::ranges::find(chords, chord) != chords.end();
}

}  // namespace

namespace backend {

// A refusal wins over everything and returns its text: after refuse_chord(C, "busy"), registering
// C fails with "busy" even though C was never registered. A second registration of the same chord
// fails with "already registered".
Result<void> register_hot_key(const KeyChord& chord) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  std::lock_guard lock(desk().mutex);
  for (const auto& [refused, text] : desk().refusals) {
    if (refused == chord) return platform_error(text);
  }
  if (contains(desk().registered, chord)) return platform_error("already registered");
  desk().registered.push_back(chord);
  return {};
}

void unregister_hot_key(const KeyChord& chord) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  std::lock_guard lock(desk().mutex);
  std::erase(desk().registered, chord);
}

// Returns at once when the chord is not down. It has no loop-thread check, unlike registration, so
// another thread can block here until release_chord or forget_hot_keys takes the chord out of
// `down`.
void wait_for_hot_key_release(const KeyChord& chord) {
  std::unique_lock lock(desk().mutex);
  desk().went_up.wait(lock, [&] { return !contains(desk().down, chord); });
}

}  // namespace backend

namespace headless {

// An unregistered chord, or one already down, is ignored, so holding a chord reports one press.
// The event goes out after the lock is released, so whatever it reaches can take the desk's mutex
// again without deadlocking.
void press_chord(const KeyChord& chord) {
  {
    std::lock_guard lock(desk().mutex);
    if (!contains(desk().registered, chord) || contains(desk().down, chord)) return;
    desk().down.push_back(chord);
  }
  backend::events::hot_key_pressed(chord);
}

// Notifies even when the chord was not down; each waiter re-checks its own chord and goes back to
// waiting if it is still held.
void release_chord(const KeyChord& chord) {
  std::lock_guard lock(desk().mutex);
  std::erase(desk().down, chord);
  desk().went_up.notify_all();
}

void refuse_chord(const KeyChord& chord, std::string text) {
  std::lock_guard lock(desk().mutex);
  desk().refusals.emplace_back(chord, std::move(text));
}

std::vector<KeyChord> registered_chords() {
  std::lock_guard lock(desk().mutex);
  return desk().registered;
}

// With `down` emptied, every waiter returns whichever chord it waits for.
void forget_hot_keys() {
  std::lock_guard lock(desk().mutex);
  desk().registered.clear();
  desk().refusals.clear();
  desk().down.clear();
  desk().went_up.notify_all();
}

}  // namespace headless
}  // namespace hostkit
