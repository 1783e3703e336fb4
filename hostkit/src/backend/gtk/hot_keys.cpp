// System-wide hot keys on X11: passive key grabs on the root window, whose key events a GDK
// filter takes before GTK sees them. Wayland offers no such grab; there they go through the
// desktop portal (portal_shortcuts.cpp).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "compat.hpp"
#include "portal_shortcuts.hpp"
#include "seam/events.hpp"
#include "seam/hot_keys.hpp"
#include "seam/loop_thread.hpp"

namespace hostkit {
namespace {

struct Grab {
  KeyChord chord;
  KeyCode keycode;
  unsigned int modifiers;
};

// Touched on the event-loop thread only.
std::vector<Grab> grabs;
bool filter_installed = false;

// The chords whose keys are down, with the key that lets each go up again. Release waits
// come from other threads.
struct HeldKeys {
  std::mutex mutex;
  std::condition_variable went_up;
  std::vector<std::pair<KeyChord, KeyCode>> down;
};

HeldKeys& held() {
  // Never destroyed: detached release threads may wait on it while the process ends.
  static auto* instance = new HeldKeys;
  return *instance;
}

bool is_down(const KeyChord& chord) {
  return std::ranges::any_of(held().down, [&](const auto& entry) { return entry.first == chord; });
}

// The modifiers a chord may name; any others in an event's state (the locks) do not count.
struct ModifierBit {
  Modifiers modifier;
  unsigned int mask;
};
constexpr ModifierBit MODIFIER_BITS[] = {
    {Modifiers::shift, ShiftMask},
    {Modifiers::control, ControlMask},
    {Modifiers::alt, Mod1Mask},
    {Modifiers::super, Mod4Mask},
};
constexpr unsigned int CHORD_MASK = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned int x_modifiers(Modifiers modifiers) {
  unsigned int mask = 0;
  for (const ModifierBit& bit : MODIFIER_BITS) {
    if (static_cast<std::uint8_t>(modifiers) & static_cast<std::uint8_t>(bit.modifier)) {
      mask |= bit.mask;
    }
  }
  return mask;
}

// The keys of each contiguous range of Key, and the few others one by one.
KeySym key_symbol(Key key) {
  auto offset = [key](Key first) {
    return static_cast<KeySym>(static_cast<int>(key) - static_cast<int>(first));
  };
  if (key <= Key::z) return XK_a + offset(Key::a);
  if (key <= Key::digit9) return XK_0 + offset(Key::digit0);
  if (key <= Key::f24) return XK_F1 + offset(Key::f1);
  switch (key) {
    case Key::escape:
      return XK_Escape;
    case Key::space:
      return XK_space;
    case Key::enter:
      return XK_Return;
    default:
      return XK_Tab;
  }
}

// The modifier bit that Num Lock sets on this server, 0 when no key is Num Lock.
unsigned int num_lock_mask(Display* display) {
  KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned int mask = 0;
  for (int modifier = 0; modifier < 8 && num_lock != 0; ++modifier) {
    for (int slot = 0; slot < map->max_keypermod; ++slot) {
      if (map->modifiermap[modifier * map->max_keypermod + slot] == num_lock) mask = 1u << modifier;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

// A grab holds for the exact modifier state, so the chord is taken once for each state of
// Caps Lock and Num Lock.
std::vector<unsigned int> lock_variants(Display* display) {
  unsigned int num_lock = num_lock_mask(display);
  std::vector<unsigned int> variants{0, LockMask};
  if (num_lock != 0) variants.insert(variants.end(), {num_lock, num_lock | LockMask});
  return variants;
}

void ungrab(GdkDisplay* display, const Grab& grab) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Window root = DefaultRootWindow(xdisplay);
  gdk_x11_display_error_trap_push(display);
  for (unsigned int variant : lock_variants(xdisplay)) {
    XUngrabKey(xdisplay, grab.keycode, grab.modifiers | variant, root);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

std::optional<KeyChord> pressed_chord(const XKeyEvent& event) {
  unsigned int modifiers = event.state & CHORD_MASK;
  for (const Grab& grab : grabs) {
    if (grab.keycode == event.keycode && grab.modifiers == modifiers) return grab.chord;
  }
  return std::nullopt;
}

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer) {
  const XEvent& event = *static_cast<XEvent*>(native);
  if (event.type == KeyPress) {
    std::optional<KeyChord> chord = pressed_chord(event.xkey);
    if (!chord) return GDK_FILTER_CONTINUE;
    {
      std::lock_guard lock(held().mutex);
      // A key held down repeats its press; the hot key reports only the first.
      if (is_down(*chord)) return GDK_FILTER_REMOVE;
      held().down.emplace_back(*chord, static_cast<KeyCode>(event.xkey.keycode));
    }
    // Reported from a message of its own rather than from inside GDK's event translation.
    backend::post_to_loop([chord = *chord] { backend::events::hot_key_pressed(chord); });
    return GDK_FILTER_REMOVE;
  }
  if (event.type == KeyRelease) {
    // Matched by the key alone: the modifiers may have been let go first.
    std::lock_guard lock(held().mutex);
    auto released = std::erase_if(
        held().down, [&](const auto& entry) { return entry.second == event.xkey.keycode; });
    if (released == 0) return GDK_FILTER_CONTINUE;
    held().went_up.notify_all();
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

Result<GdkDisplay*> x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) {
    return platform_error("global shortcuts need an X11 or a Wayland session");
  }
  return display;
}

// Set once a chord went to the portal, so that release waits from other threads know where
// to wait without asking GDK.
std::atomic<bool> through_portal{false};

bool on_wayland() { return gtk::compat::is_wayland(gdk_display_get_default()); }

Result<void> register_through_portal(const KeyChord& chord) {
  if (!through_portal.exchange(true)) {
    gtk::portal::set_activation_token_sink(
        [](const std::string& token) { gtk::compat::hand_activation_token(token.c_str()); });
  }
  return gtk::portal::register_hot_key(chord);
}

void install_filter(GdkDisplay* display) {
  if (filter_installed) return;
  filter_installed = true;
  // Held keys then repeat their press alone, without a release before each repeat, so a
  // release always means the key went up.
  XkbSetDetectableAutoRepeat(GDK_DISPLAY_XDISPLAY(display), True, nullptr);
  gdk_window_add_filter(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                        on_root_event, nullptr);
}

}  // namespace

namespace backend {

Result<void> register_hot_key(const KeyChord& chord) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (on_wayland()) return register_through_portal(chord);
  auto display = x11_display();
  if (!display) return std::unexpected(display.error());
  if (std::ranges::any_of(grabs, [&](const Grab& grab) { return grab.chord == chord; })) {
    return platform_error("already registered");
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(*display);
  KeyCode keycode = XKeysymToKeycode(xdisplay, key_symbol(chord.key));
  if (keycode == 0) return platform_error("the keyboard has no such key");
  Grab grab{chord, keycode, x_modifiers(chord.modifiers)};

  install_filter(*display);
  gdk_x11_display_error_trap_push(*display);
  for (unsigned int variant : lock_variants(xdisplay)) {
    XGrabKey(xdisplay, keycode, grab.modifiers | variant, DefaultRootWindow(xdisplay), False,
             GrabModeAsync, GrabModeAsync);
  }
  XSync(xdisplay, False);
  int refused = gdk_x11_display_error_trap_pop(*display);
  if (refused != 0) {
    // Some of the lock variants may have been taken before one was refused.
    ungrab(*display, grab);
    if (refused == BadAccess) return platform_error("another program holds this key");
    return platform_error(fmt::format("the X server refused the key grab (error {})", refused));
  }
  grabs.push_back(grab);
  return {};
}

void unregister_hot_key(const KeyChord& chord) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  if (on_wayland()) return gtk::portal::unregister_hot_key(chord);
  auto found = std::ranges::find_if(grabs, [&](const Grab& grab) { return grab.chord == chord; });
  if (found == grabs.end()) return;
  if (auto display = x11_display()) ungrab(*display, *found);
  grabs.erase(found);
  // No release of the chord will come any more.
  std::lock_guard lock(held().mutex);
  std::erase_if(held().down, [&](const auto& entry) { return entry.first == chord; });
  held().went_up.notify_all();
}

void wait_for_hot_key_release(const KeyChord& chord) {
  assert(!on_loop_thread());
  if (through_portal) return gtk::portal::wait_for_hot_key_release(chord);
  std::unique_lock lock(held().mutex);
  held().went_up.wait(lock, [&] { return !is_down(chord); });
}

}  // namespace backend
}  // namespace hostkit
