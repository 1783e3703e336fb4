// A small stand-in for a page's window, enough to run the page scripts in a node:vm context,
// and the script files themselves, read from where the build embeds them.
import { readFileSync } from "node:fs";
import vm from "node:vm";

const ROOT = new URL("../../", import.meta.url);

export function source(path) {
  return readFileSync(new URL(path, ROOT), "utf8");
}

export const PLUGIN_SCRIPTS = ["dialog", "global-shortcut", "notification", "positioner", "shell"].map(
  (plugin) => `hostkit/src/plugins/${plugin}/page.js`,
);

// The page API as the native side renders it for a run with this key.
export function renderPageApi(key) {
  return source("hostkit/src/core/page_api.js").replace("__HOSTKIT_INVOKE_KEY__", JSON.stringify(key));
}

// A window whose internal page object records every call as the native side gets it (JSON)
// and answers it with answer(cmd, args). With globalApi false the page has no global script
// API object.
export function fakePage({ globalApi = true, answer = () => null } = {}) {
  const calls = [];
  const callbacks = new Map();
  const listeners = new Map();
  let lastCallbackId = 0;
  const originals = { alert() {}, confirm() {}, Notification: class {} };
  const window = {
    ...originals,
    __HOSTKIT_INTERNALS__: {
      invoke(cmd, args) {
        calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
        return Promise.resolve().then(() => answer(cmd, args));
      },
      registerCallback(callback) {
        lastCallbackId += 1;
        callbacks.set(lastCallbackId, callback);
        return lastCallbackId;
      },
      unregisterCallback(id) {
        callbacks.delete(id);
      },
    },
    document: {
      addEventListener(type, listener) {
        listeners.set(type, [...(listeners.get(type) ?? []), listener]);
      },
    },
  };
  if (globalApi) window.__HOSTKIT__ = { core: { invoke: window.__HOSTKIT_INTERNALS__.invoke } };
  window.window = window;
  vm.createContext(window);

  return {
    window,
    calls,
    callbacks,
    originals,
    run(path) {
      new vm.Script(source(path), { filename: path }).runInContext(window);
    },
    // Runs a statement as page code (sloppy mode, like a page's classic script).
    evaluate(code) {
      return new vm.Script(code).runInContext(window);
    },
    // Hands the event to the document's listeners; gives whether it ends cancelled.
    // prevented: a handler of the page cancelled it before.
    dispatch(type, target, { prevented = false } = {}) {
      const event = {
        type,
        target,
        defaultPrevented: prevented,
        preventDefault() {
          this.defaultPrevented = true;
        },
      };
      for (const listener of listeners.get(type) ?? []) listener(event);
      return event.defaultPrevented;
    },
    listenerCount(type) {
      return (listeners.get(type) ?? []).length;
    },
  };
}

// Lets every answer already given reach its caller.
export function settled() {
  return new Promise((resolve) => setImmediate(resolve));
}

// Holds ["value", v] or ["error", e] in `now` once the promise settles, "pending" until then.
export function outcome(promise) {
  const state = { now: "pending" };
  promise.then(
    (value) => (state.now = ["value", value]),
    (error) => (state.now = ["error", error]),
  );
  return state;
}
