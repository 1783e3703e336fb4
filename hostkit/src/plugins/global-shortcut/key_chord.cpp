// Key chords and their text form.
#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "hostkit/shortcut.hpp"

namespace hostkit {
namespace {

struct ModifierName {
  std::string_view name;
  Modifiers flag;
};

// The first name of each flag is the one key_chord_text writes; the order is theirs too.
constexpr ModifierName MODIFIER_NAMES[] = {
    {"ctrl", Modifiers::control}, {"control", Modifiers::control}, {"alt", Modifiers::alt},
    {"shift", Modifiers::shift},  {"super", Modifiers::super},
};

struct KeyName {
  std::string_view name;
  Key key;
};

// Keys named by a word. Both key_named and key_text search this table, so an entry added here is
// read and written alike.
constexpr KeyName NAMED_KEYS[] = {
    {"escape", Key::escape},
    {"space", Key::space},
    {"enter", Key::enter},
    {"tab", Key::tab},
};

constexpr int FUNCTION_KEY_COUNT = 24;

// Relies on the enumerators from first onward being consecutive, as the ranges a..z,
// digit0..digit9 and f1..f24 must be.
Key offset_key(Key first, int offset) { return static_cast<Key>(static_cast<int>(first) + offset); }

int key_offset(Key key, Key first) { return static_cast<int>(key) - static_cast<int>(first); }

std::optional<Key> key_named(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    return offset_key(Key::a, name[0] - 'a');
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    return offset_key(Key::digit0, name[0] - '0');
  }
  // Reads f1 to f24: "f12" gives number 12 and Key::f1 + 11. A leading zero ("f05"), trailing text
  // ("f1x") or a number of 25 and up falls through to the word table and so fails.
  if (name.size() >= 2 && name[0] == 'f' && name[1] != '0') {
    int number = 0;
    auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size() && number >= 1 &&
        number <= FUNCTION_KEY_COUNT) {
      return offset_key(Key::f1, number - 1);
    }
  }
  for (const KeyName& named : NAMED_KEYS) {
    if (named.name == name) return named.key;
  }
  return std::nullopt;
}

std::string key_text(Key key) {
  if (key >= Key::a && key <= Key::z) {
    return std::string(1, static_cast<char>('a' + key_offset(key, Key::a)));
  }
  if (key >= Key::digit0 && key <= Key::digit9) {
    return std::string(1, static_cast<char>('0' + key_offset(key, Key::digit0)));
  }
  if (key >= Key::f1 && key <= Key::f24) return fmt::format("f{}", key_offset(key, Key::f1) + 1);
  for (const KeyName& named : NAMED_KEYS) {
    if (named.key == key) return std::string(named.name);
  }
  // Keys outside every named range are written with their enum number, a form key_named does not
  // read back.
  return fmt::format("key {}", static_cast<int>(key));
}

bool has_flag(Modifiers set, Modifiers flag) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) != 0;
}

}  // namespace

// Lowercases the whole text, then splits it on '+': each part before the last must name a
// modifier, and the last must name a key. "Ctrl+Shift+F5" yields control|shift with Key::f1 + 4.
// An empty part, as in "ctrl+" or "a++b", is refused, and a repeated modifier is simply ORed in
// again.
Result<KeyChord> parse_key_chord(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view rest = lowered;
  KeyChord chord;
  for (;;) {
    std::size_t plus = rest.find('+');
    std::string_view part = rest.substr(0, plus);
    if (part.empty()) {
      return platform_error(
          fmt::format("invalid shortcut \"{}\": a key or modifier is missing", text));
    }
    if (plus == std::string_view::npos) {
      auto key = key_named(part);
      if (!key)
        return platform_error(
            fmt::format("invalid shortcut \"{}\": unknown key \"{}\"", text, part));
      chord.key = *key;
      return chord;
    }
    const auto* modifier = std::ranges::find(MODIFIER_NAMES, part, &ModifierName::name);
    if (modifier == std::ranges::end(MODIFIER_NAMES)) {
      return platform_error(
          fmt::format("invalid shortcut \"{}\": unknown modifier \"{}\"", text, part));
    }
    chord.modifiers = chord.modifiers | modifier->flag;
    rest.remove_prefix(plus + 1);
  }
}

// Writes each set modifier once, in table order under its first name, so "control" is never
// written. Control|shift with Key::a gives "ctrl+shift+a", which parse_key_chord reads back as the
// same chord.
std::string key_chord_text(const KeyChord& chord) {
  std::string text;
  Modifiers written = Modifiers::none;
  for (const ModifierName& modifier : MODIFIER_NAMES) {
    if (has_flag(chord.modifiers, modifier.flag) && !has_flag(written, modifier.flag)) {
      text += fmt::format("{}+", modifier.name);
      written = written | modifier.flag;
    }
  }
  return text + key_text(chord.key);
}

}  // namespace hostkit
