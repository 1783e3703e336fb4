// hostkit's page API: the first script of every page. It defines the global script API
// object window.__HOSTKIT__ and the internal page object window.__HOSTKIT_INTERNALS__ that
// carries calls to native commands and their answers (message format in page_api.hpp).
// The native side renders this file for each run, with the run's invoke key as a JSON string
// in place of the placeholder below; the backend's own script sets the transport afterwards.
(function () {
  "use strict";

  const invokeKey = __HOSTKIT_INVOKE_KEY__;

  // Callback id -> function, for the answers and events the native side sends back.
  const callbacks = new Map();
  let lastCallbackId = 0;

  function registerCallback(callback) {
    lastCallbackId += 1;
    callbacks.set(lastCallbackId, callback);
    return lastCallbackId;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  const internals = {
    // Set by the backend: takes one message object and hands it to the native side.
    transport: null,

    invoke(cmd, args = {}) {
      return new Promise((resolve, reject) => {
        // Exactly one of the two callbacks runs; whichever does removes both.
        const settle = (finish) => (payload) => {
          callbacks.delete(callback);
          callbacks.delete(error);
          finish(payload);
        };
        const callback = registerCallback(settle(resolve));
        const error = registerCallback(settle(reject));
        try {
          internals.transport({ cmd, callback, error, payload: args, key: invokeKey });
        } catch (failure) {
          settle(reject)(failure);
        }
      });
    },

    // A callback that stays until it is unregistered: for events the native side sends
    // more than once (shortcut presses, notification actions, process output).
    registerCallback,
    unregisterCallback,

    // Called by the native side with a callback id from a message and the answer's payload.
    // Gives false when no callback has that id (already settled or never made).
    runCallback(id, payload) {
      const callback = callbacks.get(id);
      if (callback === undefined) return false;
      callback(payload);
      return true;
    },
  };

  const api = {
    core: {
      invoke: (cmd, args) => internals.invoke(cmd, args),
    },
  };

  Object.defineProperty(window, "__HOSTKIT_INTERNALS__", { value: internals });
  Object.defineProperty(window, "__HOSTKIT__", { value: api });
})();
