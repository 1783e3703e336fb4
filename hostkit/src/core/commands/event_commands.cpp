// The framework command group "event": page-side events between web views. A page
// listens with one of its callbacks; an emitted event runs that callback in each
// listening view.
#include <fmt/format.h>

#include <mutex>

#include "core/bridge.hpp"
#include "core/command_json.hpp"
#include "core/commands/command_groups.hpp"
#include "core/documents.hpp"
#include "core/page_events.hpp"

namespace hostkit::core {
namespace {

using nlohmann::json;

// One registration by one view. The id comes from the group's counter, is handed back to the page,
// and unlisten must name it.
struct Listener {
  std::uint64_t id = 0;
  std::string event;
  // Holding the window state lets delivery read the view's label and alive flag later, even if
  // that window has since closed.
  std::shared_ptr<WindowState> view;  // the listening view's window
  std::uint64_t handler = 0;          // the page's callback id
};

// One instance is shared by the command lambda (strongly) and the document-gone hook (weakly). The
// mutex guards every field.
struct Listeners {
  std::mutex mutex;
  // Starts at 1, so the first listen answers 1.
  std::uint64_t next_id = 1;
  std::vector<Listener> all;
  bool follow_documents = false;  // whether a document's end drops its listeners yet
};

// A listener names a callback of its document, whose ids the next document counts anew.
void drop_listeners_with_their_document(AppState& app,
                                        const std::shared_ptr<Listeners>& listeners) {
  {
    std::lock_guard lock(listeners->mutex);
    // exchange sets the flag and returns its old value, so only the first listen installs the
    // hook; every later call returns here.
    if (std::exchange(listeners->follow_documents, true)) return;
  }
  // The hook holds only a weak pointer, so it never keeps the listeners alive; once they are gone
  // it does nothing.
  add_document_gone_hook(app, [weak = std::weak_ptr(listeners)](backend::WindowId view) {
    auto held = weak.lock();
    if (!held) return;
    std::lock_guard lock(held->mutex);
    // Drops every listener whose view matches the view whose document ended, whatever its event.
    std::erase_if(held->all, [&](const Listener& listener) { return listener.view->id == view; });
  });
}

// Event names stay plain so they read the same on both sides.
bool valid_event_name(std::string_view name) {
  // An empty name is refused. For example, "app:ready" and "file/open-2" pass, while "my event"
  // fails on its space.
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::expected<std::string, std::string> event_arg(const CommandPayload& args) {
  auto name = text_arg(args, "event");
  if (!name) return std::unexpected(name.error());
  if (!valid_event_name(*name)) {
    return std::unexpected("event names may hold only letters, digits and the characters - / : _");
  }
  return name;
}

// Matching listeners are copied while the lock is held, and callbacks run after it is released, so
// the list may change while messages go out.
void deliver_event(Listeners& listeners, const std::string& event, const json& payload,
                   const std::optional<std::string>& only_label) {
  std::vector<Listener> targets;
  {
    std::lock_guard lock(listeners.mutex);
    for (const Listener& listener : listeners.all) {
      // With no label, every listener of the event matches; with a label (emit_to), only views
      // carrying that label match.
      if (listener.event == event && (!only_label || listener.view->label == *only_label)) {
        targets.push_back(listener);
      }
    }
  }
  for (const Listener& listener : targets) {
    // Views whose window is no longer alive are skipped without error.
    if (!listener.view->alive) continue;
    json message = {{"event", event}, {"id", listener.id}, {"payload", payload}};
    run_page_callback(listener.view->id, listener.handler, message);
  }
}

CommandAnswer answer(const std::shared_ptr<Listeners>& shared, PluginCommandCall& call) {
  Listeners& listeners = *shared;
  // Every command needs a valid event name, including unlisten.
  auto event = event_arg(call.args);
  if (!event) return std::unexpected(event.error());
  if (call.command == "listen") {
    auto handler = whole_number_arg(call.args, "handler");
    if (!handler) return std::unexpected(handler.error());
    // This must come before the lock below, because it takes the same non-recursive mutex; locking
    // first would deadlock.
    drop_listeners_with_their_document(*call.app.state(), shared);
    std::lock_guard lock(listeners.mutex);
    std::uint64_t id = listeners.next_id++;
    listeners.all.push_back(Listener{id, *event, call.window.state(), *handler});
    return json(id);
  }
  if (call.command == "unlisten") {
    auto id = whole_number_arg(call.args, "eventId");
    if (!id) return std::unexpected(id.error());
    std::lock_guard lock(listeners.mutex);
    // A listener is removed only when id, event and view all match, so a page cannot drop another
    // view's listener. An unknown id still answers null.
    std::erase_if(listeners.all, [&](const Listener& listener) {
      return listener.id == *id && listener.event == *event && listener.view == call.window.state();
    });
    return json(nullptr);
  }
  // The payload stays null unless the arguments are a JSON object with a "payload" key.
  json payload = nullptr;
  if (const auto* object = std::get_if<json>(&call.args);
      object != nullptr && object->is_object() && object->contains("payload")) {
    payload = object->at("payload");
  }
  std::optional<std::string> only_label;
  // "emit" reaches every listening view; "emit_to" requires a target label and narrows delivery to
  // views with that label.
  if (call.command == "emit_to") {
    auto target = text_arg(call.args, "target");
    if (!target) return std::unexpected(target.error());
    only_label = *target;
  }
  deliver_event(listeners, *event, payload, only_label);
  return json(nullptr);
}

}  // namespace

AppPlugin event_command_group() {
  // Each call builds a fresh listener set, which lives as long as the returned plugin's lambda.
  auto listeners = std::make_shared<Listeners>();
  return AppPlugin{
      .name = "event",
      .on_command =
          [listeners](PluginCommandCall& call) {
            static constexpr std::string_view commands[] = {"listen", "unlisten", "emit",
                                                            "emit_to"};
            // Any command other than these four returns false and sends no reply.
            if (std::ranges::find(commands, call.command) == std::end(commands)) return false;
            call.reply.send(answer(listeners, call));
            return true;
          },
  };
}

}  // namespace hostkit::core
