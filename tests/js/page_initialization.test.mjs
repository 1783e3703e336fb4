// What the dialog, notification and shell scripts put in place of the page's own: alert and
// confirm, window.Notification, and links that open a new window.
import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { fakePage, settled } from "./fake_page.mjs";

describe("alert and confirm", () => {
  it("show native message boxes", async () => {
    const page = fakePage({ answer: (cmd) => cmd === "plugin:dialog|confirm" });
    page.run("hostkit/src/plugins/dialog/page.js");
    assert.equal(page.evaluate('alert("Saved"); alert(); alert(42)'), undefined);
    assert.equal(await page.evaluate('confirm("Leave?")'), true);
    assert.deepEqual(page.calls, [
      { cmd: "plugin:dialog|message", args: { message: "Saved" } },
      { cmd: "plugin:dialog|message", args: { message: "" } },
      { cmd: "plugin:dialog|message", args: { message: "42" } },
      { cmd: "plugin:dialog|confirm", args: { message: "Leave?" } },
    ]);
  });

  it("a refused alert does not leave the page a rejected promise", async () => {
    const page = fakePage({ answer: () => Promise.reject("Command plugin:dialog|message not allowed by ACL") });
    page.run("hostkit/src/plugins/dialog/page.js");
    page.evaluate('alert("x")');
    await settled();
  });
});

describe("window.Notification", () => {
  function pageWithNotifications(answers) {
    const page = fakePage({ answer: (cmd) => answers[cmd] });
    page.run("hostkit/src/plugins/notification/page.js");
    return page;
  }
  const NOTIFY = { cmd: "plugin:notification|notify", args: { options: { body: "Ready", title: "Game" } } };
  const ASK_GRANTED = { cmd: "plugin:notification|is_permission_granted", args: {} };
  const REQUEST = { cmd: "plugin:notification|request_permission", args: {} };

  it("is replaced, and starts with the permission not yet given", () => {
    const page = pageWithNotifications({});
    assert.notEqual(page.window.Notification, page.originals.Notification);
    assert.equal(page.evaluate("Notification.permission"), "default");
  });

  // [desktop answers, page code before the notification, calls expected, permission after]
  const CASES = [
    [{ "plugin:notification|is_permission_granted": true }, "", [ASK_GRANTED, NOTIFY], "default"],
    [{ "plugin:notification|is_permission_granted": false }, "", [ASK_GRANTED], "default"],
    [{ "plugin:notification|request_permission": "granted" }, "await Notification.requestPermission();", [REQUEST, NOTIFY], "granted"],
    [{ "plugin:notification|request_permission": "denied" }, "await Notification.requestPermission();", [REQUEST], "denied"],
  ];

  it("shows a desktop notification only with permission", async () => {
    for (const [answers, before, calls, permission] of CASES) {
      const page = pageWithNotifications(answers);
      await page.evaluate(`(async () => { ${before} new Notification("Game", { body: "Ready" }); })()`);
      await settled();
      assert.deepEqual(page.calls, calls, before);
      assert.equal(page.evaluate("Notification.permission"), permission, before);
    }
  });

  it("requestPermission answers by promise and by the old callback", async () => {
    const page = pageWithNotifications({ "plugin:notification|request_permission": "granted" });
    const answer = await page.evaluate("Notification.requestPermission((p) => { window.told = p; })");
    assert.equal(answer, "granted");
    assert.equal(page.window.told, "granted");
  });

  it("the interface's isPermissionGranted asks the desktop only while the page has no answer", async () => {
    const page = pageWithNotifications({
      "plugin:notification|is_permission_granted": true,
      "plugin:notification|request_permission": "denied",
    });
    const { notification } = page.window.__HOSTKIT__;
    assert.equal(await notification.isPermissionGranted(), true);
    await notification.requestPermission();
    assert.equal(await notification.isPermissionGranted(), false);
    assert.deepEqual(page.calls, [ASK_GRANTED, REQUEST]);
  });

  it("the interface's sendNotification goes through the page's Notification", async () => {
    const page = pageWithNotifications({ "plugin:notification|is_permission_granted": true });
    const shown = [];
    page.window.Notification = class {
      constructor(title, options) {
        shown.push([title, { ...options }]);
      }
    };
    const { notification } = page.window.__HOSTKIT__;
    notification.sendNotification("Hello");
    notification.sendNotification({ title: "Game", body: "Ready" });
    assert.deepEqual(shown, [
      ["Hello", {}],
      ["Game", { body: "Ready" }],
    ]);
  });
});

describe("links that open a new window", () => {
  function link(target, href) {
    const anchor = { target, href, closest: () => anchor };
    return anchor;
  }

  // [target, href, handed to the desktop]
  const LINKS = [
    ["_blank", "https://www.example.com/news", true],
    ["_blank", "http://www.example.com/", true],
    ["_blank", "mailto:help@example.com", true],
    ["_blank", "tel:+861234", true],
    ["_blank", "telnet://bbs.example.com/", false],
    ["_blank", "ftp://files.example.com/", false],
    ["_blank", "javascript:void(0)", false],
    ["_blank", "file:///etc/passwd", false],
    ["_self", "https://www.example.com/", false],
    ["", "https://www.example.com/", false],
    ["_BLANK", "https://www.example.com/", false],
  ];

  it("go to the desktop's program when they are web, mail or phone addresses", () => {
    for (const [target, href, opened] of LINKS) {
      const page = fakePage();
      page.run("hostkit/src/plugins/shell/page.js");
      const cancelled = page.dispatch("click", link(target, href));
      assert.equal(cancelled, opened, `${target} ${href}`);
      assert.deepEqual(page.calls, opened ? [{ cmd: "plugin:shell|open", args: { path: href } }] : [], href);
    }
  });

  it("a click inside the link counts, one outside any link or one the page handled does not", () => {
    const page = fakePage();
    page.run("hostkit/src/plugins/shell/page.js");
    const anchor = link("_blank", "https://www.example.com/");
    const inside = { closest: () => anchor };
    const outside = { closest: () => null };
    assert.equal(page.dispatch("click", inside), true);
    assert.equal(page.dispatch("click", outside), false);
    assert.equal(page.dispatch("click", page.window.document), false);
    assert.equal(page.dispatch("click", anchor, { prevented: true }), true);
    assert.deepEqual(page.calls, [{ cmd: "plugin:shell|open", args: { path: "https://www.example.com/" } }]);
  });
});
