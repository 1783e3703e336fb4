// The plugin "global-shortcut": registers key chords as hot keys and reports them.
#include <fmt/format.h>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "backend/shortcuts.hpp"
#include "core/app_state.hpp"
#include "core/dispatch.hpp"
#include "core/fatal_stop.hpp"
#include "hostkit/shortcut.hpp"

namespace hostkit {
namespace {

using SharedHandler = std::shared_ptr<const ChordHandler>;

// The hot keys an application holds, with the handler of each.
struct HotKeys {
  std::mutex mutex;
  std::vector<std::pair<KeyChord, SharedHandler>> held;
};

std::shared_ptr<HotKeys> hot_keys_of(core::AppState& app) {
  // Plugins join on the loop thread only, so finding and providing cannot race.
  auto hot_keys = core::find_service<HotKeys>(app);
  if (!hot_keys) {
    hot_keys = std::make_shared<HotKeys>();
    core::provide_service(app, hot_keys);
  }
  return hot_keys;
}

SharedHandler handler_of(core::AppState& app, const KeyChord& chord) {
  auto hot_keys = core::find_service<HotKeys>(app);
  if (!hot_keys) return nullptr;
  std::lock_guard lock(hot_keys->mutex);
  for (const auto& [held, handler] : hot_keys->held) {
    if (held == chord) return handler;
  }
  return nullptr;
}

Result<void> register_chords(const AppRef& app, const ShortcutSetup& setup) {
  std::vector<KeyChord> taken;
  for (const KeyChord& chord : setup.chords) {
    auto registered = backend::register_hot_key(chord);
    if (!registered) {
      for (const KeyChord& earlier : taken) backend::unregister_hot_key(earlier);
      return platform_error(fmt::format("cannot register the shortcut {}: {}",
                                        key_chord_text(chord), error_text(registered.error())));
    }
    taken.push_back(chord);
  }
  auto handler = std::make_shared<const ChordHandler>(setup.handler);
  auto hot_keys = hot_keys_of(*app.state());
  std::lock_guard lock(hot_keys->mutex);
  for (const KeyChord& chord : taken) hot_keys->held.emplace_back(chord, handler);
  return {};
}

// The release is reported from a thread of its own, which waits for the keys to go up.
void report_release(const AppRef& app, const KeyChord& chord, const SharedHandler& handler) {
  try {
    std::thread([app, chord, handler] {
      core::name_current_thread("hostkit-hotkey");
      backend::wait_for_hot_key_release(chord);
      try {
        (*handler)(app, chord, KeyPhase::released);
      } catch (const core::FatalStop&) {
        // The handler is engine-called: a fatal stop inside it ends the process at once.
        std::abort();
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to wait on: this press goes without its release report.
  }
}

}  // namespace

ShortcutSetup new_shortcut_setup() { return ShortcutSetup{}; }

Result<ShortcutSetup> add_key_chords(ShortcutSetup setup, std::span<const std::string_view> texts) {
  for (std::string_view text : texts) {
    auto chord = parse_key_chord(text);
    if (!chord) return std::unexpected(chord.error());
    setup.chords.push_back(*chord);
  }
  return setup;
}

ShortcutSetup set_chord_handler(ShortcutSetup setup, ChordHandler handler) {
  setup.handler = std::move(handler);
  return setup;
}

AppPlugin build_shortcut_plugin(ShortcutSetup setup) {
  return AppPlugin{
      .name = "global-shortcut",
      .on_register =
          [setup = std::move(setup)](const AppRef& app) { return register_chords(app, setup); },
  };
}

namespace backend::events {

void hot_key_pressed(const KeyChord& chord) {
  assert(core::on_loop_thread());
  auto app = core::current_app();
  if (!app) return;
  SharedHandler handler = handler_of(*app, chord);
  if (!handler || !*handler) return;
  core::deliver(core::CallbackKind::engine_called, [app, chord, handler] {
    AppRef handle(app);
    (*handler)(handle, chord, KeyPhase::pressed);
    report_release(handle, chord, handler);
  });
}

}  // namespace backend::events
}  // namespace hostkit
