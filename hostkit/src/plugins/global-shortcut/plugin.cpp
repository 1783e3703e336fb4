// The plugin "global-shortcut": registers key chords as hot keys and reports them.
#include <fmt/format.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/app_state.hpp"
#include "core/command_json.hpp"
#include "core/dispatch.hpp"
#include "core/documents.hpp"
#include "core/fatal_stop.hpp"
#include "hostkit/shortcut.hpp"
#include "plugins/global-shortcut/presses.hpp"
#include "seam/hot_keys.hpp"

namespace hostkit {
namespace {

using plugins::SharedChordHandler;

// The hot keys an application holds, with the handler of each, and which of them pages
// registered (and so may release again).
struct HotKeys {
  std::mutex mutex;
  std::vector<std::pair<KeyChord, SharedChordHandler>> held;
  std::vector<std::pair<KeyChord, std::shared_ptr<core::WindowState>>> page_owned;
  bool follow_documents = false;  // whether a document's end releases its chords yet
};

std::shared_ptr<HotKeys> hot_keys_of(core::AppState& app) {
  return core::find_or_provide_service<HotKeys>(app);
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

bool is_held(HotKeys& hot_keys, const KeyChord& chord) {
  std::lock_guard lock(hot_keys.mutex);
  return std::ranges::any_of(hot_keys.held, [&](const auto& held) { return held.first == chord; });
}

std::expected<std::vector<std::string>, std::string> shortcut_texts(const CommandPayload& args) {
  auto list = core::json_arg(args, "shortcuts");
  if (!list) return std::unexpected(list.error());
  if (!list->is_array()) return std::unexpected("key shortcuts must be a list");
  std::vector<std::string> texts;
  for (const auto& item : *list) {
    if (!item.is_string()) return std::unexpected("key shortcuts must hold strings");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// A page's shortcut reports each press and release to the page's callback, as data.
// A release that comes after the document has gone (its press reloaded the page, say) is
// not the next document's.
ChordHandler page_handler(const AppRef& app, const AppWindow& window, std::uint64_t callback) {
  backend::WindowId id = window.state()->id;
  std::uint64_t document = core::ended_documents(*app.state(), id);
  return [view = window_page_view(window), callback, id, document](
             const AppRef& holder, const KeyChord& chord, KeyPhase phase) {
    if (core::ended_documents(*holder.state(), id) != document) return;
    nlohmann::json report = {{"shortcut", key_chord_text(chord)},
                             {"state", phase == KeyPhase::pressed ? "Pressed" : "Released"}};
    std::string script =
        fmt::format("window.__HOSTKIT_INTERNALS__.runCallback({}, {});", callback, report.dump());
    (void)run_page_script(view, std::move(script));  // a page that has gone misses it
  };
}

// Lets the page's chords go, with their handlers; under the hot keys' lock.
void release_page_chords(HotKeys& hot_keys, const std::vector<KeyChord>& chords) {
  for (const KeyChord& chord : chords) {
    backend::unregister_hot_key(chord);
    std::erase_if(hot_keys.held, [&](const auto& held) { return held.first == chord; });
    std::erase_if(hot_keys.page_owned, [&](const auto& entry) { return entry.first == chord; });
  }
}

// Lets the chords go that the view's document registered.
void release_chords_of(HotKeys& hot_keys, backend::WindowId view) {
  std::lock_guard lock(hot_keys.mutex);
  std::vector<KeyChord> chords;
  for (const auto& [chord, owner] : hot_keys.page_owned) {
    if (owner->id == view) chords.push_back(chord);
  }
  release_page_chords(hot_keys, chords);
}

// A page's handler reports to a callback of its document, whose ids the next document counts
// anew: its chords go with the document.
void release_chords_with_their_document(core::AppState& app,
                                        const std::shared_ptr<HotKeys>& hot_keys) {
  {
    std::lock_guard lock(hot_keys->mutex);
    if (std::exchange(hot_keys->follow_documents, true)) return;
  }
  core::add_document_gone_hook(app, [weak = std::weak_ptr(hot_keys)](backend::WindowId view) {
    if (auto held = weak.lock()) release_chords_of(*held, view);
  });
}

CommandAnswer register_for_page(HotKeys& hot_keys, const PluginCommandCall& call) {
  auto texts = shortcut_texts(call.args);
  if (!texts) return std::unexpected(texts.error());
  auto handler_id = core::whole_number_arg(call.args, "handler");
  if (!handler_id) return std::unexpected(handler_id.error());
  std::vector<KeyChord> chords;
  for (const std::string& text : *texts) {
    auto chord = parse_key_chord(text);
    if (!chord) return std::unexpected(error_text(chord.error()));
    if (is_held(hot_keys, *chord)) {
      return std::unexpected(fmt::format("the shortcut {} is already registered", text));
    }
    chords.push_back(*chord);
  }
  ShortcutSetup setup{.chords = chords,
                      .handler = page_handler(call.app, call.window, *handler_id)};
  auto registered = register_chords(call.app, setup);
  if (!registered) return std::unexpected(error_text(registered.error()));
  std::lock_guard lock(hot_keys.mutex);
  for (const KeyChord& chord : chords) hot_keys.page_owned.emplace_back(chord, call.window.state());
  return nlohmann::json(nullptr);
}

CommandAnswer unregister_for_page(HotKeys& hot_keys, const PluginCommandCall& call) {
  auto texts = shortcut_texts(call.args);
  if (!texts) return std::unexpected(texts.error());
  std::vector<KeyChord> chords;
  std::lock_guard lock(hot_keys.mutex);
  for (const std::string& text : *texts) {
    auto chord = parse_key_chord(text);
    if (!chord) return std::unexpected(error_text(chord.error()));
    bool owned = std::ranges::any_of(hot_keys.page_owned, [&](const auto& entry) {
      return entry.first == *chord && entry.second == call.window.state();
    });
    // The application's own shortcuts stay out of a page's reach.
    if (!owned)
      return std::unexpected(fmt::format("the shortcut {} was not registered here", text));
    chords.push_back(*chord);
  }
  release_page_chords(hot_keys, chords);
  return nlohmann::json(nullptr);
}

bool answer_page_command(PluginCommandCall& call) {
  auto hot_keys = hot_keys_of(*call.app.state());
  if (call.command == "register") {
    release_chords_with_their_document(*call.app.state(), hot_keys);
    call.reply.send(register_for_page(*hot_keys, call));
  } else if (call.command == "unregister") {
    call.reply.send(unregister_for_page(*hot_keys, call));
  } else if (call.command == "is_registered") {
    auto text = core::text_arg(call.args, "shortcut");
    auto chord = text ? parse_key_chord(*text) : std::unexpected(PlatformError{text.error()});
    if (!chord) {
      call.reply.send(std::unexpected(error_text(chord.error())));
    } else {
      call.reply.send(nlohmann::json(is_held(*hot_keys, *chord)));
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace plugins {

SharedChordHandler chord_handler(core::AppState& app, const KeyChord& chord) {
  auto hot_keys = core::find_service<HotKeys>(app);
  if (!hot_keys) return nullptr;
  std::lock_guard lock(hot_keys->mutex);
  for (const auto& [held, handler] : hot_keys->held) {
    if (held == chord) return handler;
  }
  return nullptr;
}

// The release is reported from a thread of its own, which waits for the keys to go up.
void report_release(const AppRef& app, const KeyChord& chord, const SharedChordHandler& handler) {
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

}  // namespace plugins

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
      .on_command = answer_page_command,
  };
}

}  // namespace hostkit
