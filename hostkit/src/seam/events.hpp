// What a backend reports to hostkit's core: the one way up through the seam.
//
// The core defines all of these (core/backend_events.cpp). Backends call them on the
// event-loop thread with their own ids and the raw facts; the core resolves the application,
// the window and its labels, which a backend never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/command.hpp"
#include "hostkit/shortcut.hpp"
#include "hostkit/tray.hpp"
#include "hostkit/window.hpp"
#include "seam/backend.hpp"
#include "seam/menus.hpp"
#include "seam/page_trays.hpp"
#include "seam/tray.hpp"

namespace hostkit::backend {

// A payload larger than this is refused without being decoded, so a transport may stop
// reading a call's body past it.
inline constexpr std::size_t MAX_CALL_BYTES = 64 * 1024 * 1024;

// A call sent as an HTTP-style request, as the transport received it (the wire format is in
// core/bridge_wire.hpp).
struct HttpCall {
  std::string method;
  // The request path after the host, e.g. "/plugin%3Aapp%7Cname".
  std::string path;
  // Header names in lower case, each value as it came: a name sent twice is here twice.
  std::multimap<std::string, std::string, std::less<>> headers;
  // The call's own: a large body is decoded on another thread.
  std::vector<std::uint8_t> body;
};

// A call sent as a posted message, as the relay of the calling document handed it up: what
// the call says of itself apart from its payload, and the payload (wire format in
// core/bridge_wire.hpp).
struct PostedCall {
  // Holds the address of the calling document, which the relay read out of the page's reach.
  std::string head;
  std::string payload;
};

// Takes the answer of an HTTP-style call. Called at most once, possibly from another thread;
// a call dropped for its invoke key is never answered and its reply function is just let go.
using HttpReply = std::function<void(const CommandAnswer& answer)>;
// Takes the answer of a posted call as the text that the page's transport reads. Called as an
// HttpReply is.
using PostedReply = std::function<void(std::string answer)>;

}  // namespace hostkit::backend

namespace hostkit::backend::events {

// ----- windows ---------------------------------------------------------------------------

// The user asked to close the window. The backend keeps the window; the core destroys it
// unless a window-event hook cancels the close.
void close_requested(WindowId window);
// Focus, move, resize, scale-factor and file-drop notices.
void window_notice(WindowId window, WindowNotice notice);
// The window is gone (after destroy_window or by the system).
void window_destroyed(WindowId window);
// A top-level navigation report with the view's address at that moment.
void page_load(WindowId window, std::string_view address, PageLoadPhase phase);

// ----- tray and hot keys -----------------------------------------------------------------

void tray_pointer(TrayIconId icon, TrayPointerEvent event);
// The entry was chosen in the menu of the icon.
void tray_menu_chosen(TrayIconId icon, MenuEntryId entry);
// A registered hot key went down.
void hot_key_pressed(const KeyChord& chord);

// ----- page menus and page tray icons ----------------------------------------------------

// The player chose the item in the window's menu bar or in a menu popped up in it.
void menu_item_chosen(WindowId window, MenuItemKey item);
void page_tray_pointer(PageTrayId tray, TrayPointerEvent event);
// The item was chosen in the page icon's menu.
void page_tray_menu_chosen(PageTrayId tray, MenuItemKey item);

// ----- the command bridge ----------------------------------------------------------------

// A call from the web view of the window. False when no live window of the application has
// that view: the core keeps nothing and the transport ends the call itself. Otherwise the
// core applies the access rule to what the call says of itself, then decodes its payload
// (a large one on another thread) and answers through `reply`, unless the call is dropped.
bool http_call(WindowId view, HttpCall call, HttpReply reply);
bool posted_call(WindowId view, PostedCall call, PostedReply reply);

}  // namespace hostkit::backend::events
