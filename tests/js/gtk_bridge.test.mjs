// The gtk backend's page transport (bridge_page.js): ipc fetches, their answers, and the
// fall back to posted calls where the page may not fetch from the ipc scheme.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import vm from "node:vm";

import { outcome, renderPageApi, source } from "./fake_page.mjs";

const KEY = "k".repeat(20);

// A page with the page API and the transport, whose fetch answers with respond(url, options):
// a {status, body} answer, or a thrown error for a fetch the engine refuses. The real relay
// runs in a context of its own on the same document, as in the engine's isolated world, when
// startRelay() is called: the backend does so when the page asks (relayAsks counts the asks).
// The relay's messages are recorded in posted, and answerPosted(text) replies to the oldest
// unanswered one.
function pageWithTransport(respond) {
  const fetches = [];
  const posted = [];
  const replies = [];
  let relayAsks = 0;
  const listeners = new Map();
  const CustomEvent = class {
    constructor(type, { detail, cancelable = false } = {}) {
      this.type = type;
      this.detail = detail;
      this.cancelable = cancelable;
      this.defaultPrevented = false;
    }
    preventDefault() {
      if (this.cancelable) this.defaultPrevented = true;
    }
  };
  const document = {
    addEventListener(type, listener) {
      listeners.set(type, [...(listeners.get(type) ?? []), listener]);
    },
    dispatchEvent(event) {
      for (const listener of listeners.get(event.type) ?? []) listener(event);
      return !event.defaultPrevented;
    },
  };
  const window = {
    CustomEvent,
    document,
    webkit: { messageHandlers: { hostkitRelayWanted: { postMessage: () => relayAsks++ } } },
    async fetch(url, options) {
      fetches.push({ url, options });
      const { status, body } = respond(url, options);
      return { status, json: async () => JSON.parse(body) };
    },
  };
  window.window = window;
  vm.createContext(window);
  new vm.Script(renderPageApi(KEY), { filename: "page_api.js" }).runInContext(window);
  new vm.Script(source("hostkit/src/backend/gtk/bridge_page.js"), { filename: "bridge_page.js" }).runInContext(
    window,
  );

  const relayWorld = {
    CustomEvent,
    document,
    location: { href: "https://www.velmora.example/game.php" },
    webkit: {
      messageHandlers: {
        hostkitPostedCall: {
          postMessage(message) {
            posted.push(message);
            return new Promise((reply) => replies.push(reply));
          },
        },
      },
    },
  };
  relayWorld.window = relayWorld;
  vm.createContext(relayWorld);
  const relay = new vm.Script(source("hostkit/src/backend/gtk/bridge_relay.js"), { filename: "bridge_relay.js" });
  const startRelay = () => relay.runInContext(relayWorld);

  const invoke = (cmd, args) => outcome(window.__HOSTKIT__.core.invoke(cmd, args));
  const answerPosted = (text) => replies.shift()(text);
  return { fetches, posted, invoke, answerPosted, startRelay, relayAsks: () => relayAsks };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

const refuse = () => {
  throw new TypeError("Load failed");
};

describe("gtk bridge transport", () => {
  it("fetches each call from the ipc scheme with its ids and key", async () => {
    const { fetches, invoke } = pageWithTransport(() => ({ status: 200, body: "null" }));
    invoke("plugin:app|version", { a: [1] });
    invoke("greet", new Uint8Array([1, 2, 3]));
    await settle();
    const [json, bytes] = fetches;
    assert.equal(json.url, "ipc://localhost/plugin%3Aapp%7Cversion");
    assert.equal(json.options.method, "POST");
    assert.equal(json.options.body, '{"a":[1]}');
    assert.deepEqual({ ...json.options.headers }, {
      "Content-Type": "application/json",
      "Hostkit-Invoke-Key": KEY,
      "Hostkit-Callback": "1",
      "Hostkit-Error": "2",
    });
    assert.equal(bytes.url, "ipc://localhost/greet");
    assert.deepEqual([...bytes.options.body], [1, 2, 3]);
    assert.equal(bytes.options.headers["Content-Type"], "application/octet-stream");
  });

  // [the answer's status and body, the call's outcome]
  const ANSWERS = [
    [{ status: 200, body: '{"name":"abc"}' }, ["value", { name: "abc" }]],
    [{ status: 400, body: '"Command plugin:window|close not allowed by ACL"' }, ["error", "Command plugin:window|close not allowed by ACL"]],
    // A call dropped for its invoke key: its request ends, and nothing settles.
    [{ status: 403, body: "" }, "pending"],
  ];

  it("settles a call by the status of its answer", async () => {
    for (const [answer, expected] of ANSWERS) {
      const { invoke, posted } = pageWithTransport(() => answer);
      const state = invoke("greet", { name: "abc" });
      await settle();
      assert.deepEqual(state.now, expected);
      assert.equal(posted.length, 0);
    }
  });

  it("posts calls once the engine refuses a fetch, through a relay started on asking", async () => {
    const { fetches, posted, invoke, answerPosted, startRelay, relayAsks } = pageWithTransport(refuse);
    const first = invoke("plugin:app|version", {});
    await settle();
    const second = invoke("greet", { name: "abc" });
    await settle();
    assert.equal(fetches.length, 1);
    // Both wait for the relay, which is asked for once.
    assert.equal(posted.length, 0);
    assert.equal(relayAsks(), 1);
    startRelay();
    // Started again, it still relays each call once.
    startRelay();
    const third = invoke("greet", { name: "d" });
    await settle();
    // The head holds what the native side reads before the payload: the address as the
    // relay's world has it, then the texts and numbers of the call.
    const head = (cmd, callback) => JSON.stringify(["https://www.velmora.example/game.php", cmd, KEY, callback, callback + 1]);
    assert.deepEqual(posted.map((message) => [...message]), [
      [head("plugin:app|version", 1), "{}"],
      [head("greet", 3), '{"name":"abc"}'],
      [head("greet", 5), '{"name":"d"}'],
    ]);
    assert.equal(relayAsks(), 1);
    answerPosted('[1,"1.2.5"]');
    answerPosted('[4,"Command greet not found"]');
    // A dropped call is replied to with nothing, which settles nothing.
    answerPosted(undefined);
    await settle();
    assert.deepEqual(first.now, ["value", "1.2.5"]);
    assert.deepEqual(second.now, ["error", "Command greet not found"]);
    assert.equal(third.now, "pending");
  });

  it("posts at once where the relay has started", async () => {
    const { invoke, posted, relayAsks, startRelay } = pageWithTransport(refuse);
    startRelay();
    invoke("greet", {});
    await settle();
    assert.equal(posted.length, 1);
    assert.equal(relayAsks(), 0);
  });

  it("fails a call that cannot be sent alone, and stays on fetch", async () => {
    const { fetches, posted, invoke } = pageWithTransport(() => ({ status: 200, body: "null" }));
    const cyclic = {};
    cyclic.self = cyclic;
    // A lone surrogate has no UTF-8 form for the request's path; a cyclic payload no JSON.
    const unsendable = [invoke("greet\ud800", {}), invoke("greet", cyclic)];
    const bytes = invoke("greet", new Uint8Array([1]));
    await settle();
    const [surrogate, cycle] = unsendable.map((state) => state.now);
    assert.equal(surrogate[0], "error");
    assert.match(surrogate[1].message, /no valid Unicode text/);
    assert.equal(cycle[0], "error");
    assert.deepEqual(bytes.now, ["value", null]);
    assert.deepEqual(
      fetches.map(({ url }) => url),
      ["ipc://localhost/greet"],
    );
    assert.equal(posted.length, 0);
  });

  it("fails a call that cannot be posted alone", async () => {
    const { posted, invoke, startRelay } = pageWithTransport(refuse);
    startRelay();
    invoke("greet", {});
    await settle();
    const surrogate = invoke("greet\udc00", {});
    const next = invoke("greet", { a: 1 });
    await settle();
    assert.equal(surrogate.now[0], "error");
    assert.match(surrogate.now[1].message, /no valid Unicode text/);
    assert.equal(next.now, "pending");
    assert.deepEqual(
      posted.map(([head]) => JSON.parse(head)[1]),
      ["greet", "greet"],
    );
  });

  it("refuses bytes where it can only post", async () => {
    const { posted, invoke, startRelay } = pageWithTransport(refuse);
    startRelay();
    const state = invoke("greet", new ArrayBuffer(2));
    await settle();
    assert.equal(state.now[0], "error");
    assert.match(state.now[1].message, /binary payloads/);
    assert.equal(posted.length, 0);
  });
});
