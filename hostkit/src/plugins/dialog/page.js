// The dialog plugin's page script: window.__HOSTKIT__.dialog, and native message boxes in
// place of the page's alert and confirm.
(function () {
  "use strict";
  const api = window.__HOSTKIT__;
  if (!api) return;
  const invoke = (cmd, args) => window.__HOSTKIT_INTERNALS__.invoke(cmd, args);

  // The options of a message box: a text is its title.
  function boxArgs(message, options = {}) {
    const { title, kind, okLabel, cancelLabel } =
      typeof options === "string" ? { title: options } : options;
    return { message: String(message), title, kind, okLabel, cancelLabel };
  }

  const dialog = {
    // Resolves to the chosen path or paths, or null when the player cancels.
    open: (options = {}) => invoke("plugin:dialog|open", { options }),
    save: (options = {}) => invoke("plugin:dialog|save", { options }),
    message: (message, options) => invoke("plugin:dialog|message", boxArgs(message, options)),
    // Both resolve to true when the player chooses the OK button.
    ask: (message, options) => invoke("plugin:dialog|ask", boxArgs(message, options)),
    confirm: (message, options) => invoke("plugin:dialog|confirm", boxArgs(message, options)),
  };
  Object.defineProperty(api, "dialog", { value: dialog });

  // A native box cannot block the page's script the way the built-in ones do: alert returns
  // at once and confirm gives a promise of the answer.
  window.alert = (message = "") => {
    invoke("plugin:dialog|message", { message: String(message) }).catch(() => {});
  };
  window.confirm = (message = "") => invoke("plugin:dialog|confirm", { message: String(message) });
})();
