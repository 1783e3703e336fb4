// What the backend reports, turned into calls of the application's own code. Every event
// arrives on the loop thread with the backend's ids; the application, the window and its
// labels are resolved here.
#include "seam/events.hpp"

#include <utility>

#include "core/app_runtime.hpp"
#include "core/bridge.hpp"
#include "core/bridge_wire.hpp"
#include "core/dispatch.hpp"
#include "core/documents.hpp"
#include "core/menus.hpp"
#include "core/page_trays.hpp"
#include "core/tray_state.hpp"
#include "plugins/global-shortcut/presses.hpp"

namespace hostkit::backend::events {
namespace {

// The pair that a bridge call needs, resolved from the backend's view id.
struct Caller {
  std::shared_ptr<core::AppState> app;
  std::shared_ptr<core::WindowState> window;
};

// The application and the live window that holds the view; none while the core does not
// know it.
std::optional<Caller> caller_of(WindowId view) {
  // None without a current application, or when the view is not a listed window or that window is
  // no longer alive.
  auto app = core::current_app();
  if (!app) return std::nullopt;
  auto window = core::window_by_id(*app, view);
  if (!window || !window->alive) return std::nullopt;
  return Caller{std::move(app), std::move(window)};
}

using AppHandle = std::shared_ptr<core::AppState>;

// Hands the report to the running application, if any, as a loop-dispatched callback.
void to_app(std::function<void(const AppHandle&)> report) {
  // Without a current application the report is dropped; the captured pointer keeps the
  // application alive until the callback has run.
  auto app = core::current_app();
  if (!app) return;
  core::deliver(core::CallbackKind::loop_dispatched,
                [app, report = std::move(report)] { report(app); });
}

}  // namespace

// ----- windows ---------------------------------------------------------------------------

void close_requested(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // The window is looked up again inside the callback, since it may have been destroyed between
  // the report and the dispatch. Any hook may cancel the request; the backend destroys the window
  // only when none has.
  to_app([id](const AppHandle& app) {
    auto window = core::window_by_id(*app, id);
    if (!window || !window->alive) return;
    CloseRequest request;
    core::for_each_window_hook(*app, window, CloseRequested{request});
    if (!request.cancelled()) backend::destroy_window(id);
  });
}

void window_notice(WindowId id, WindowNotice notice) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // Unlike a close request, a notice reaches the hooks of a window found by id whether or not it
  // is still alive.
  to_app([id, notice = std::move(notice)](const AppHandle& app) {
    if (auto window = core::window_by_id(*app, id))
      core::for_each_window_hook(*app, window, notice);
  });
}

// Runs at once, not deferred: the window is marked dead and unlisted before anything else, so
// later lookups and caller_of no longer find it. `last` is read under the same lock as the
// removal, and the captured window keeps its state alive for the Destroyed hooks, after which the
// last window's end exits the application with code 0.
void window_destroyed(WindowId id) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto app = core::current_app();
  if (!app) return;
  auto window = core::window_by_id(*app, id);
  if (!window) return;
  window->alive = false;
  bool last = false;
  {
    std::lock_guard lock(app->mutex);
    std::erase(app->windows, window);
    last = app->windows.empty();
  }
  core::document_gone(*app, id);
  core::deliver(core::CallbackKind::loop_dispatched, [app, window, last] {
    core::for_each_window_hook(*app, window, Destroyed{});
    if (last) exit_app(AppRef(app), 0);
  });
}

void page_load(WindowId id, std::string_view address, PageLoadPhase phase) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto app = core::current_app();
  if (!app) return;
  auto window = core::window_by_id(*app, id);
  // The document before this one is gone once the new one is committed.
  if (phase == PageLoadPhase::started && window) core::document_gone(*app, id);
  if (!app->page_load_hook) return;
  auto url = parse_url(address);
  if (!window || !url) return;  // a report whose address does not parse is dropped
  // The hook's shared pointer is captured, so it stays valid for the deferred call.
  core::deliver(core::CallbackKind::engine_called,
                [hook = app->page_load_hook, window, info = PageLoadInfo{*url, phase}] {
                  (*hook)(PageView(window), info);
                });
}

// ----- tray and hot keys -----------------------------------------------------------------

void tray_pointer(TrayIconId icon, TrayPointerEvent event) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  to_app([icon, event](const AppHandle& app) {
    // The icon is looked up when the callback runs; an unknown icon or one without a pointer
    // handler ignores the event.
    auto registered = core::registered_icon(*app, icon);
    if (registered && registered->pointer_handler) registered->pointer_handler(AppRef(app), event);
  });
}

void tray_menu_chosen(TrayIconId icon, MenuEntryId entry) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  to_app([icon, entry](const AppHandle& app) {
    auto registered = core::registered_icon(*app, icon);
    if (!registered || !registered->menu) return;
    // Only the first entry with the chosen native id is handled; an id that matches none is
    // ignored.
    for (const auto& held : registered->menu->entries) {
      if (held->native != entry) continue;
      // The check mark flips first, so the handler already sees the new state.
      if (held->toggle) {
        held->checked = !held->checked;
        backend::set_menu_entry_checked(held->native, held->checked);
      }
      if (registered->menu_handler) registered->menu_handler(AppRef(app), MenuClick{held->id});
      return;
    }
  });
}

// ----- page menus and page tray icons ----------------------------------------------------

void menu_item_chosen(WindowId window, MenuItemKey item) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  to_app([=](const AppHandle& app) { core::menu_item_chosen_in_window(*app, window, item); });
}

void page_tray_pointer(PageTrayId tray, TrayPointerEvent event) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  to_app([=](const AppHandle& app) { core::page_tray_pointer(*app, tray, event); });
}

void page_tray_menu_chosen(PageTrayId tray, MenuItemKey item) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  to_app([=](const AppHandle& app) { core::page_tray_menu_chosen(*app, tray, item); });
}

void hot_key_pressed(const KeyChord& chord) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto app = core::current_app();
  if (!app) return;
  // The handler is looked up when the key is pressed and captured shared, so the press and its
  // release go to the same handler.
  plugins::SharedChordHandler handler = plugins::chord_handler(*app, chord);
  if (!handler || !*handler) return;
  core::deliver(core::CallbackKind::engine_called, [app, chord, handler] {
    AppRef handle(app);
    (*handler)(handle, chord, KeyPhase::pressed);
    plugins::report_release(handle, chord, handler);
  });
}

// ----- the command bridge ----------------------------------------------------------------

bool http_call(WindowId view, HttpCall call, HttpReply reply) {
  // False tells the backend the view is not a live window known to the core; every other call
  // returns true, including one whose decoding fails, which is answered with the error. The
  // window's label serves as both window and web-view label.
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto caller = caller_of(view);
  if (!caller) return false;
  const std::string& label = caller->window->label;
  auto arrived = core::decode_http_call(std::move(call), label, label);
  if (!arrived) {
    reply(std::unexpected(arrived.error()));
    return true;
  }
  core::handle_arrived_call(
      caller->app, caller->window, *std::move(arrived),
      [reply = std::move(reply)](core::BridgeReply answer) { reply(answer.answer); });
  return true;
}

// Same flow as http_call, but a decoding failure is answered only when it carries an error; one
// without an error gets no reply.
bool posted_call(WindowId view, PostedCall call, PostedReply reply) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  auto caller = caller_of(view);
  if (!caller) return false;
  const std::string& label = caller->window->label;
  auto arrived = core::decode_posted_call(std::move(call), label, label);
  if (!arrived) {
    if (arrived.error()) reply(core::posted_answer(*arrived.error()));
    return true;
  }
  core::handle_arrived_call(
      caller->app, caller->window, *std::move(arrived),
      [reply = std::move(reply)](core::BridgeReply answer) { reply(core::posted_answer(answer)); });
  return true;
}

}  // namespace hostkit::backend::events
