// The global-shortcut plugin's page script: window.__HOSTKIT__.globalShortcut.
(function () {
  "use strict";
  const api = window.__HOSTKIT__;
  if (!api) return;
  const internals = () => window.__HOSTKIT_INTERNALS__;
  const invoke = (cmd, args) => internals().invoke(cmd, args);

  const list = (shortcuts) => (Array.isArray(shortcuts) ? shortcuts : [shortcuts]);

  // Shortcut text -> id of the page callback that receives its presses, so that
  // unregistering a shortcut also lets go of its handler.
  const handlers = new Map();

  function forget(shortcuts) {
    for (const shortcut of shortcuts) {
      const id = handlers.get(shortcut);
      if (id === undefined) continue;
      handlers.delete(shortcut);
      // One handler may serve several shortcuts of one registration.
      if (![...handlers.values()].includes(id)) internals().unregisterCallback(id);
    }
  }

  const globalShortcut = {
    // The handler receives each event of the shortcuts: { shortcut, id, state }.
    async register(shortcuts, handler) {
      const texts = list(shortcuts);
      const id = internals().registerCallback(handler);
      try {
        await invoke("plugin:global-shortcut|register", { shortcuts: texts, handler: id });
      } catch (error) {
        internals().unregisterCallback(id);
        throw error;
      }
      forget(texts);
      for (const shortcut of texts) handlers.set(shortcut, id);
    },
    async unregister(shortcuts) {
      const texts = list(shortcuts);
      await invoke("plugin:global-shortcut|unregister", { shortcuts: texts });
      forget(texts);
    },
    async unregisterAll() {
      await invoke("plugin:global-shortcut|unregister_all", {});
      forget([...handlers.keys()]);
    },
    isRegistered: (shortcut) => invoke("plugin:global-shortcut|is_registered", { shortcut }),
  };
  Object.defineProperty(api, "globalShortcut", { value: globalShortcut });
})();
