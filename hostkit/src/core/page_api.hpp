// hostkit's page API: the script every page runs first (page_api.js beside this file).
//
// It defines the global script API object window.__HOSTKIT__, whose core.invoke(cmd, args)
// gives a promise of a native command's answer, and the internal page object
// window.__HOSTKIT_INTERNALS__ that carries the calls:
//
// - A call hands __HOSTKIT_INTERNALS__.transport one message object:
//     { cmd: the command key, callback: id, error: id, payload: the args, key: invoke key }
//   callback and error are two fresh callback ids (numbers). payload is what the page gave:
//   a JSON value, or bytes (an ArrayBuffer or typed array) for a binary payload. The
//   transport, a function that the backend's own script sets after this script has run,
//   sends the message to the native side, as JSON text when the payload is not bytes.
// - The native side answers in the calling page with
//     window.__HOSTKIT_INTERNALS__.runCallback(id, payload)
//   with the message's callback id and the value, or its error id and the error text. The
//   first of the two settles the promise and removes both; a later one finds no callback.
// - __HOSTKIT_INTERNALS__.registerCallback(fn) / unregisterCallback(id) hold callbacks that
//   the native side may run any number of times (events), by the same runCallback.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace hostkit::core {

// page_api.js, compiled in at build time. It holds the placeholder __HOSTKIT_INVOKE_KEY__
// where the run's invoke key goes.
extern const std::array<std::string_view, 1> PAGE_API_TEMPLATE;

// The page API script of a run: the template with the invoke key in place, as a JSON string.
std::string render_page_api_script(std::string_view invoke_key);

}  // namespace hostkit::core
