// The built-in start page's script.
import assert from "node:assert/strict";
import { it } from "node:test";
import vm from "node:vm";

import { source } from "./fake_page.mjs";

it("greets with the typed name and shows the answer", async () => {
  const calls = [];
  const listeners = {};
  const elements = {
    "#greet-input": { value: "Li Lei" },
    "#greet-msg": { textContent: "" },
    "#greet-form": {
      addEventListener: (type, listener) => (listeners[`form ${type}`] = listener),
    },
  };
  const window = {
    __HOSTKIT__: {
      core: {
        invoke: async (cmd, args) => {
          calls.push([cmd, { ...args }]);
          return args.name;
        },
      },
    },
    addEventListener: (type, listener) => (listeners[type] = listener),
    document: { querySelector: (selector) => elements[selector] },
  };
  window.window = window;
  vm.createContext(window);
  new vm.Script(source("src/main.js"), { filename: "main.js" }).runInContext(window);

  listeners.DOMContentLoaded();
  let cancelled = false;
  listeners["form submit"]({ preventDefault: () => (cancelled = true) });
  await new Promise((resolve) => setImmediate(resolve));

  assert.equal(cancelled, true);
  assert.deepEqual(calls, [["greet", { name: "Li Lei" }]]);
  assert.equal(elements["#greet-msg"].textContent, "Li Lei");
});
