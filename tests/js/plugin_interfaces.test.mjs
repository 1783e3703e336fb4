// The plugins' script interfaces on window.__HOSTKIT__: their members and the commands
// those members call.
import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { PLUGIN_SCRIPTS, fakePage, settled } from "./fake_page.mjs";

const MEMBERS = {
  dialog: ["ask", "confirm", "message", "open", "save"],
  globalShortcut: ["isRegistered", "register", "unregister", "unregisterAll"],
  notification: [
    "Importance",
    "Schedule",
    "ScheduleEvery",
    "Visibility",
    "active",
    "cancel",
    "cancelAll",
    "channels",
    "createChannel",
    "isPermissionGranted",
    "onAction",
    "onNotificationReceived",
    "pending",
    "registerActionTypes",
    "removeActive",
    "removeAllActive",
    "removeChannel",
    "requestPermission",
    "sendNotification",
  ],
  positioner: ["Position", "moveWindow"],
  shell: ["Child", "Command", "EventEmitter", "open"],
};

function pageWithPlugins(options) {
  const page = fakePage(options);
  for (const script of PLUGIN_SCRIPTS) page.run(script);
  return page;
}

describe("plugin interfaces", () => {
  it("are the five read-only, hidden properties with their members", () => {
    const page = pageWithPlugins();
    const api = page.window.__HOSTKIT__;
    assert.deepEqual(Object.keys(api), ["core"]);
    for (const [property, members] of Object.entries(MEMBERS)) {
      const descriptor = Object.getOwnPropertyDescriptor(api, property);
      assert.ok(descriptor, property);
      assert.equal(descriptor.writable, false, property);
      assert.equal(descriptor.enumerable, false, property);
      assert.equal(descriptor.configurable, false, property);
      assert.deepEqual(Object.keys(descriptor.value).sort(), [...members].sort(), property);
    }
  });

  it("stay in place when a page assigns to them or deletes them", () => {
    const page = pageWithPlugins();
    const before = Object.fromEntries(Object.keys(MEMBERS).map((p) => [p, page.window.__HOSTKIT__[p]]));
    for (const property of Object.keys(MEMBERS)) {
      page.evaluate(`window.__HOSTKIT__.${property} = { replaced: true };`);
      page.evaluate(`delete window.__HOSTKIT__.${property};`);
      assert.throws(
        () => page.evaluate(`"use strict"; window.__HOSTKIT__.${property} = 1;`),
        (error) => error.name === "TypeError",
      );
      assert.equal(page.window.__HOSTKIT__[property], before[property], property);
    }
  });

  it("are not defined without the global script API object", () => {
    const page = pageWithPlugins({ globalApi: false });
    assert.equal(page.window.__HOSTKIT__, undefined);
    for (const name of ["alert", "confirm", "Notification"]) {
      assert.equal(page.window[name], page.originals[name], name);
    }
    assert.equal(page.listenerCount("click"), 0);
    assert.deepEqual(page.calls, []);
  });

  // [member call, command, arguments]. Page callbacks count from 1 in each new page.
  const COMMANDS = [
    [(a) => a.dialog.open({ multiple: true }), "plugin:dialog|open", { options: { multiple: true } }],
    [(a) => a.dialog.save(), "plugin:dialog|save", { options: {} }],
    [(a) => a.dialog.message("Hi", "Title"), "plugin:dialog|message", { message: "Hi", title: "Title" }],
    [
      (a) => a.dialog.ask("Sure?", { title: "T", kind: "warning", okLabel: "Yes", cancelLabel: "No" }),
      "plugin:dialog|ask",
      { message: "Sure?", title: "T", kind: "warning", okLabel: "Yes", cancelLabel: "No" },
    ],
    [(a) => a.dialog.confirm("Go?"), "plugin:dialog|confirm", { message: "Go?" }],
    [
      (a) => a.globalShortcut.register("alt+b", () => {}),
      "plugin:global-shortcut|register",
      { shortcuts: ["alt+b"], handler: 1 },
    ],
    [
      (a) => a.globalShortcut.register(["f1", "f2"], () => {}),
      "plugin:global-shortcut|register",
      { shortcuts: ["f1", "f2"], handler: 1 },
    ],
    [(a) => a.globalShortcut.unregister("alt+b"), "plugin:global-shortcut|unregister", { shortcuts: ["alt+b"] }],
    [(a) => a.globalShortcut.unregisterAll(), "plugin:global-shortcut|unregister_all", {}],
    [(a) => a.globalShortcut.isRegistered("alt+b"), "plugin:global-shortcut|is_registered", { shortcut: "alt+b" }],
    [(a) => a.notification.active(), "plugin:notification|get_active", {}],
    [(a) => a.notification.cancel([1, 2]), "plugin:notification|cancel", { notifications: [1, 2] }],
    [(a) => a.notification.cancelAll(), "plugin:notification|cancel", {}],
    [(a) => a.notification.channels(), "plugin:notification|listChannels", {}],
    [
      (a) => a.notification.createChannel({ id: "news", name: "News" }),
      "plugin:notification|create_channel",
      { id: "news", name: "News" },
    ],
    [(a) => a.notification.isPermissionGranted(), "plugin:notification|is_permission_granted", {}],
    [
      (a) => a.notification.onAction(() => {}),
      "plugin:notification|register_listener",
      { event: "actionPerformed", handler: 1 },
    ],
    [
      (a) => a.notification.onNotificationReceived(() => {}),
      "plugin:notification|register_listener",
      { event: "notification", handler: 1 },
    ],
    [(a) => a.notification.pending(), "plugin:notification|get_pending", {}],
    [
      (a) => a.notification.registerActionTypes([{ id: "reply" }]),
      "plugin:notification|register_action_types",
      { types: [{ id: "reply" }] },
    ],
    [(a) => a.notification.removeActive([{ id: 3 }]), "plugin:notification|remove_active", { notifications: [{ id: 3 }] }],
    [(a) => a.notification.removeAllActive(), "plugin:notification|remove_active", {}],
    [(a) => a.notification.removeChannel("news"), "plugin:notification|delete_channel", { id: "news" }],
    [(a) => a.notification.requestPermission(), "plugin:notification|request_permission", {}],
    [(a) => a.positioner.moveWindow(a.positioner.Position.Center), "plugin:positioner|move_window", { position: 8 }],
    [
      (a) => a.positioner.moveWindow(a.positioner.Position.TrayBottomCenter),
      "plugin:positioner|move_window",
      { position: 14 },
    ],
    [(a) => a.shell.open("https://www.example.com/"), "plugin:shell|open", { path: "https://www.example.com/" }],
    [(a) => a.shell.open("notes.txt", "editor"), "plugin:shell|open", { path: "notes.txt", with: "editor" }],
    [
      (a) => a.shell.Command.create("ls", ["-l"]).execute(),
      "plugin:shell|execute",
      { program: "ls", args: ["-l"], options: {} },
    ],
    [
      (a) => new a.shell.Command("ls").spawn(),
      "plugin:shell|spawn",
      { program: "ls", args: [], options: {}, onEvent: 1 },
    ],
    [(a) => new a.shell.Child(7).write("input"), "plugin:shell|stdin_write", { pid: 7, buffer: "input" }],
    [(a) => new a.shell.Child(7).write(new Uint8Array([1, 2])), "plugin:shell|stdin_write", { pid: 7, buffer: [1, 2] }],
    [(a) => new a.shell.Child(7).kill(), "plugin:shell|kill", { pid: 7 }],
  ];

  it("call their commands through the internal page object", async () => {
    for (const [call, cmd, args] of COMMANDS) {
      const page = pageWithPlugins();
      await call(page.window.__HOSTKIT__);
      assert.deepEqual(page.calls, [{ cmd, args }], `${call}`);
    }
  });

  it("hand a refusal of the bridge to the caller", async () => {
    const page = pageWithPlugins({
      answer: (cmd) => Promise.reject(`Command ${cmd} not allowed by ACL`),
    });
    const api = page.window.__HOSTKIT__;
    await assert.rejects(api.globalShortcut.unregisterAll(), (e) => e === "Command plugin:global-shortcut|unregister_all not allowed by ACL");
    await assert.rejects(api.notification.channels(), (e) => e.endsWith("not allowed by ACL"));
    await assert.rejects(api.shell.Command.create("ls").execute(), (e) => e.endsWith("not allowed by ACL"));
  });

  it("positions are the numbers the native command takes", () => {
    const { Position } = pageWithPlugins().window.__HOSTKIT__.positioner;
    assert.deepEqual({ ...Position }, {
      TopLeft: 0,
      TopRight: 1,
      BottomLeft: 2,
      BottomRight: 3,
      TopCenter: 4,
      BottomCenter: 5,
      LeftCenter: 6,
      RightCenter: 7,
      Center: 8,
      TrayLeft: 9,
      TrayBottomLeft: 10,
      TrayRight: 11,
      TrayBottomRight: 12,
      TrayCenter: 13,
      TrayBottomCenter: 14,
    });
  });
});

describe("event callbacks of the interfaces", () => {
  it("a shortcut handler gets its events until its shortcuts are unregistered", async () => {
    const page = pageWithPlugins();
    const { globalShortcut } = page.window.__HOSTKIT__;
    const events = [];
    await globalShortcut.register(["f1", "f2"], (event) => events.push(event));
    const id = page.calls[0].args.handler;
    page.callbacks.get(id)({ shortcut: "f1", state: "Pressed" });
    assert.deepEqual(events, [{ shortcut: "f1", state: "Pressed" }]);

    await globalShortcut.unregister("f1");
    assert.ok(page.callbacks.has(id), "f2 still uses the handler");
    await globalShortcut.unregister("f2");
    assert.ok(!page.callbacks.has(id));
  });

  it("a refused shortcut registration keeps no handler", async () => {
    const page = pageWithPlugins({ answer: () => Promise.reject("plugin global-shortcut not found") });
    await assert.rejects(page.window.__HOSTKIT__.globalShortcut.register("f1", () => {}));
    assert.equal(page.callbacks.size, 0);
  });

  it("a notification listener is removed through remove_listener", async () => {
    const page = pageWithPlugins();
    const received = [];
    const listener = await page.window.__HOSTKIT__.notification.onAction((event) => received.push(event));
    page.callbacks.get(1)({ actionId: "reply" });
    await listener.unregister();
    assert.deepEqual(received, [{ actionId: "reply" }]);
    assert.deepEqual(page.calls.at(-1), {
      cmd: "plugin:notification|remove_listener",
      args: { event: "actionPerformed", handler: 1 },
    });
    assert.equal(page.callbacks.size, 0);
  });

  it("a spawned command reports output and its end, then lets go of its callback", async () => {
    const page = pageWithPlugins({ answer: () => 42 });
    const command = new page.window.__HOSTKIT__.shell.Command("ls");
    const seen = [];
    command.stdout.on("data", (line) => seen.push(["stdout", line]));
    command.stderr.on("data", (line) => seen.push(["stderr", line]));
    command.on("close", (end) => seen.push(["close", end]));
    const child = await command.spawn();
    assert.equal(child.pid, 42);
    const deliver = page.callbacks.get(1);
    deliver({ event: "Stdout", payload: "a" });
    deliver({ event: "Stderr", payload: "b" });
    deliver({ event: "Terminated", payload: { code: 0 } });
    await settled();
    assert.deepEqual(seen, [
      ["stdout", "a"],
      ["stderr", "b"],
      ["close", { code: 0 }],
    ]);
    assert.equal(page.callbacks.size, 0);
  });
});
