// System-wide shortcuts: key chords registered as hot keys by the plugin "global-shortcut".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/app.hpp"
#include "hostkit/error.hpp"
#include "hostkit/plugin.hpp"

namespace hostkit {

// Modifier flags, combined with |.
enum class Modifiers : std::uint8_t {
  none = 0,
  shift = 1 << 0,
  control = 1 << 1,
  alt = 1 << 2,
  super = 1 << 3,
};

constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

// The keys a chord can end in. Each range is contiguous, so its members can be counted.
enum class Key : std::uint8_t {
  // clang-format off
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
  escape, space, enter, tab,
  // clang-format on
};

// A set of modifier flags and one key.
struct KeyChord {
  Modifiers modifiers = Modifiers::none;
  Key key = Key::escape;
  friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// Parses texts such as "alt+a", "ctrl+shift+f1", "f11" or "escape": modifiers ("shift",
// "ctrl" or "control", "alt", "super") joined by "+" before one key (a letter, a digit,
// "f1" to "f24", "escape", "space", "enter", "tab"), in any letter case.
Result<KeyChord> parse_key_chord(std::string_view text);

// The chord in the form parse_key_chord reads, lower case: "alt+a".
std::string key_chord_text(const KeyChord& chord);

enum class KeyPhase { pressed, released };

// Called with every press and release of a registered chord: the press on the event-loop
// thread, the release from a short-lived thread of the facility once the keys are let go.
using ChordHandler = std::function<void(const AppRef&, const KeyChord&, KeyPhase)>;

// What the plugin "global-shortcut" registers: a value each step takes and gives back.
struct ShortcutSetup {
  std::vector<KeyChord> chords;
  ChordHandler handler;
};

ShortcutSetup new_shortcut_setup();
// Appends the chords of the texts in order; the error of the first text that does not parse.
Result<ShortcutSetup> add_key_chords(ShortcutSetup setup, std::span<const std::string_view> texts);
ShortcutSetup set_chord_handler(ShortcutSetup setup, ChordHandler handler);

// The plugin "global-shortcut". When it joins an application it registers each chord as a
// system-wide hot key without key repeat, in list order. At the first chord the system
// refuses it releases those it already took and fails with that chord's error, so the
// application runs on without any of them.
AppPlugin build_shortcut_plugin(ShortcutSetup setup);

}  // namespace hostkit
