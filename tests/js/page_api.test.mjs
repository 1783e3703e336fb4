// hostkit's page API: window.__HOSTKIT__.core.invoke and the callbacks that settle its calls.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import vm from "node:vm";

import { outcome, renderPageApi, source } from "./fake_page.mjs";

const KEY = 'r7#Q{a]x"0\\Lm!%z?&<)';

function pageWithApi() {
  const window = {};
  window.window = window;
  vm.createContext(window);
  new vm.Script(renderPageApi(KEY), { filename: "page_api.js" }).runInContext(window);
  const messages = [];
  window.__HOSTKIT_INTERNALS__.transport = (message) => messages.push(JSON.parse(JSON.stringify(message)));
  const answer = (id, payload) => window.__HOSTKIT_INTERNALS__.runCallback(id, payload);
  return { window, messages, answer };
}

const tick = () => new Promise((resolve) => setImmediate(resolve));

describe("page API", () => {
  it("holds the invoke key placeholder exactly once", () => {
    assert.equal(source("hostkit/src/core/page_api.js").split("__HOSTKIT_INVOKE_KEY__").length, 2);
  });

  it("sends every call with two fresh callback ids and the key", () => {
    const { window, messages } = pageWithApi();
    window.__HOSTKIT__.core.invoke("greet", { name: "abc" });
    window.__HOSTKIT__.core.invoke("plugin:app|version");
    window.__HOSTKIT_INTERNALS__.invoke("plugin:positioner|move_window", { position: 8 });
    assert.deepEqual(
      messages.map(({ cmd, payload, key }) => ({ cmd, payload, key })),
      [
        { cmd: "greet", payload: { name: "abc" }, key: KEY },
        { cmd: "plugin:app|version", payload: {}, key: KEY },
        { cmd: "plugin:positioner|move_window", payload: { position: 8 }, key: KEY },
      ],
    );
    const ids = messages.flatMap(({ callback, error }) => [callback, error]);
    assert.equal(new Set(ids).size, ids.length);
    assert.ok(ids.every(Number.isInteger));
  });

  // [which callback answers first, then which answers again, expected outcome]
  const REPLIES = [
    ["callback", "error", ["value", "abc"]],
    ["error", "callback", ["error", "Command greet not found"]],
    ["callback", "callback", ["value", "abc"]],
  ];

  it("settles each call once, by the first of its two callbacks", async () => {
    for (const [first, second, expected] of REPLIES) {
      const { window, messages, answer } = pageWithApi();
      const state = outcome(window.__HOSTKIT__.core.invoke("greet", { name: "abc" }));
      const payloads = { callback: "abc", error: "Command greet not found" };
      assert.equal(answer(messages[0][first], payloads[first]), true);
      assert.equal(answer(messages[0][second], payloads[second]), false, "both callbacks are gone");
      await tick();
      assert.deepEqual(state.now, expected);
    }
  });

  it("answers in any order reach their own calls", async () => {
    const { window, messages, answer } = pageWithApi();
    const states = ["a", "b", "c"].map((name) => outcome(window.__HOSTKIT__.core.invoke("greet", { name })));
    answer(messages[2].callback, "c");
    answer(messages[0].error, "a failed");
    await tick();
    assert.deepEqual(
      states.map((s) => s.now),
      [["error", "a failed"], "pending", ["value", "c"]],
    );
    answer(messages[1].callback, "b");
    await tick();
    assert.deepEqual(states[1].now, ["value", "b"]);
  });

  it("a call the transport cannot take fails and keeps no callbacks", async () => {
    const { window } = pageWithApi();
    const sent = [];
    window.__HOSTKIT_INTERNALS__.transport = (message) => {
      sent.push(message);
      throw new Error("engine gone");
    };
    const state = outcome(window.__HOSTKIT__.core.invoke("greet", { name: "abc" }));
    await tick();
    assert.equal(state.now[0], "error");
    assert.equal(state.now[1].message, "engine gone");
    assert.equal(window.__HOSTKIT_INTERNALS__.runCallback(sent[0].callback, "late"), false);
  });

  it("event callbacks run until they are unregistered", () => {
    const { window } = pageWithApi();
    const internals = window.__HOSTKIT_INTERNALS__;
    const seen = [];
    const id = internals.registerCallback((payload) => seen.push(payload));
    assert.equal(internals.runCallback(id, 1), true);
    assert.equal(internals.runCallback(id, 2), true);
    internals.unregisterCallback(id);
    assert.equal(internals.runCallback(id, 3), false);
    assert.deepEqual(seen, [1, 2]);
  });

  it("its two objects cannot be replaced by the page", () => {
    const { window } = pageWithApi();
    const api = window.__HOSTKIT__;
    const internals = window.__HOSTKIT_INTERNALS__;
    new vm.Script("window.__HOSTKIT__ = {}; window.__HOSTKIT_INTERNALS__ = {};").runInContext(window);
    assert.equal(window.__HOSTKIT__, api);
    assert.equal(window.__HOSTKIT_INTERNALS__, internals);
  });
});
