"""The client's tray icon as a desktop's tray host sees it over D-Bus."""

import os
import time

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

from harness.case import BUILD, DesktopCase  # noqa: E402
from harness.processes import wait_until  # noqa: E402
from harness.programs import LOGIN_PATH, FakeBrowser  # noqa: E402
from harness.status_notifier import Bus, StatusNotifierWatcher, TrayItem  # noqa: E402
from harness.x11 import Window  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ICON = os.path.join(HERE, "..", "..", "client", "icons", "32x32.png")

MENU_LABELS = ["游戏官网", "客服中心", "全屏模式", "静音模式", "刷新", "使用帮助", "退出"]
MUTE = "静音模式"
ITEM_NAME_PREFIX = "org.kde.StatusNotifierItem-"


def expected_pixmap():
    """The bundle's 32 px icon as ARGB32 in network byte order (A, R, G, B per pixel)."""
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(ICON)
    assert pixbuf.get_has_alpha() and pixbuf.get_n_channels() == 4
    pixels, stride = pixbuf.get_pixels(), pixbuf.get_rowstride()
    width, height = pixbuf.get_width(), pixbuf.get_height()
    argb = bytearray()
    for row in range(height):
        for column in range(width):
            r, g, b, a = pixels[row * stride + column * 4:row * stride + column * 4 + 4]
            argb += bytes((a, r, g, b))
    return width, height, bytes(argb)


class TrayTest(DesktopCase):
    def setUp(self):
        self.bus = Bus(self.desktop)
        self.addCleanup(self.bus.close)
        self.browser = FakeBrowser(self.desktop, self.artifact(f"{self.id()}.xdg-open.jsonl"))

    def start_watcher(self):
        watcher = StatusNotifierWatcher(self.desktop)
        self.addCleanup(watcher.stop)
        return watcher

    def start_client(self):
        mark = self.host.mark()
        client = self.desktop.spawn("quorvane", [BUILD.client], env_extra=self.browser.env)
        self.addCleanup(client.stop)
        window = Window.of_process(self.desktop, client.pid)
        self.host.wait_for(LOGIN_PATH, since=mark)
        return client, window

    def start_with_tray(self):
        watcher = self.start_watcher()
        client, window = self.start_client()
        registration = watcher.wait_for("registered")
        return watcher, client, window, TrayItem(self.bus, registration["registered"],
                                                 registration["path"])

    def test_item_shows_tooltip_icon_and_the_seven_entries(self):
        watcher, client, window, item = self.start_with_tray()
        self.assertTrue(item.service.startswith(f"{ITEM_NAME_PREFIX}{client.pid}-"))
        self.assertEqual(item.property("ToolTip")[2], "Quorvane")
        self.assertEqual(item.property("Title"), "Quorvane")
        self.assertEqual(item.property("Status"), "Active")
        self.assertEqual(item.property("Category"), "ApplicationStatus")
        self.assertIs(item.property("ItemIsMenu"), False)
        [(width, height, argb)] = item.property("IconPixmap")
        self.assertEqual((width, height, bytes(argb)), expected_pixmap())
        self.assertEqual(item.menu_property("Version"), 3)

        entries = item.entries()
        self.assertEqual([entry["label"] for entry in entries], MENU_LABELS)
        for entry in entries:
            self.assertIs(entry["enabled"], True, entry)
            self.assertIs(entry["visible"], True, entry)
            toggle = {"toggle-type": "checkmark", "toggle-state": 0} if entry["label"] == MUTE else {}
            self.assertEqual({k: v for k, v in entry.items() if k.startswith("toggle-")}, toggle)
        # Asked for one property and one level, the layout gives just that.
        revision, (root, properties, children) = item.layout(depth=1, names=["label"])
        self.assertEqual([props for _, props, _ in children], [{"label": l} for l in MENU_LABELS])
        self.assertEqual(item.menu_call("GetProperty", (entries[0]["id"], "label"), "(is)"),
                         (MENU_LABELS[0],))
        self.assertEqual(item.menu_call("AboutToShow", (0,), "(i)"), (False,))
        self.assertEqual(item.menu_call("AboutToShowGroup", ([0, 99],), "(ai)"), ([], [99]))

        # Ids the menu does not have are refused, and the program runs on.
        for method, arguments, signature in [
                ("GetLayout", (99, -1, []), "(iias)"),
                ("Event", (99, "clicked", GLib.Variant("i", 0), 0), "(isvu)"),
                ("GetProperty", (entries[0]["id"], "no-such-property"), "(is)")]:
            with self.subTest(method=method), self.assertRaises(GLib.Error):
                item.menu_call(method, arguments, signature)
        self.assertEqual(item.menu_call("EventGroup", ([(99, "clicked", GLib.Variant("i", 0), 0),
                                                        (0, "opened", GLib.Variant("i", 0), 0)],),
                                        "(a(isvu))"), ([99],))
        self.assertIsNone(client.popen.poll())
        self.assertTrue(window.is_viewable())

    def test_choosing_mute_flips_its_check_mark_each_time(self):
        watcher, client, window, item = self.start_with_tray()
        mute = item.entry(MUTE)
        revision = item.layout()[0]
        first_mark = watcher.mark()
        # The web view's mute state cannot be seen from the page; the check mark can.
        for expected in (1, 0, 1):
            mark = watcher.mark()
            item.choose(MUTE)
            update = watcher.wait_for("signal", since=mark,
                                      where=lambda r: r["signal"] == "ItemsPropertiesUpdated")
            self.assertEqual(update["sender"], item.bus.call(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetNameOwner", (item.service,), "(s)")[0])
            [(changed, properties)] = update["args"][0]
            self.assertEqual((changed, properties["toggle-state"]), (mute["id"], expected))
            layout = watcher.wait_for("signal", since=mark,
                                      where=lambda r: r["signal"] == "LayoutUpdated")
            self.assertGreater(layout["args"][0], revision)
            revision = layout["args"][0]
            self.assertEqual(item.entry(MUTE)["toggle-state"], expected)
            self.assertEqual(item.layout()[0], revision)
        # A check mark leaves the icon's look alone, so hosts fetch none of it again. Signals of
        # one connection arrive in order: those of the first two flips are in by the last one.
        records = watcher.records(first_mark)
        last = max(at for at, r in enumerate(records) if r.get("signal") == "LayoutUpdated")
        self.assertEqual([r["signal"] for r in records[:last]
                          if r.get("signal", "").startswith("New")], [])
        self.assertEqual([entry["label"] for entry in item.entries()], MENU_LABELS)
        self.assertIsNone(client.popen.poll())

    def test_quit_ends_the_program_and_takes_the_item_off_the_bus(self):
        watcher, client, window, item = self.start_with_tray()
        mark = watcher.mark()
        item.choose("退出")
        self.assertEqual(client.wait_exit(15), 0)
        watcher.wait_for("unregistered", since=mark, where=lambda r: r["unregistered"] == item.service)
        self.assertFalse(self.bus.has_owner(item.service))

    def test_site_entries_open_the_browser_on_the_maker_host(self):
        watcher, client, window, item = self.start_with_tray()
        host = f"https://localhost:{BUILD.port}"
        item.choose("游戏官网")
        wait_until(lambda: len(self.browser.launched()) == 1, 10, "xdg-open is started once")
        item.choose("客服中心")
        wait_until(lambda: len(self.browser.launched()) == 2, 10, "xdg-open is started again")
        self.assertEqual(self.browser.launched(), [[f"{host}/qvrn/"], [f"{host}/service/"]])
        self.assertIsNone(client.popen.poll())

    def test_help_opens_its_box_while_the_page_runs_on(self):
        watcher, client, window, item = self.start_with_tray()
        item.choose("使用帮助")
        box = wait_until(lambda: self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^使用帮助$"], check=False).split(),
            15, "the help box is shown")
        self.assertNotIn(window.id, box)
        # The loop and the page go on under the open box: the tray's refresh reloads the page.
        mark = self.host.mark()
        item.choose("刷新")
        self.host.wait_for(LOGIN_PATH, since=mark)
        self.assertEqual(len(self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^使用帮助$"]).split()), len(box))

    def test_left_click_brings_the_hidden_window_back_and_focuses_it(self):
        watcher, client, window, item = self.start_with_tray()
        window.request_close()
        # The close box answers false to Esc, and the window goes to the tray.
        boxes = lambda: self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^请确认$"], check=False).split()
        box = wait_until(boxes, 15, "the close box is shown")
        self.desktop.run(["xdotool", "windowactivate", "--sync", box[0], "key", "Escape"])
        wait_until(lambda: not window.is_viewable(), 10, "the window is hidden")
        # Middle and right clicks are no way back.
        item.secondary_activate()
        item.context_menu()
        time.sleep(1)
        self.assertFalse(window.is_viewable())
        item.activate()
        wait_until(window.is_viewable, 10, "the window is shown again")
        wait_until(lambda: self.desktop.run(["xdotool", "getactivewindow"], check=False).strip()
                   == window.id, 10, "the window has the focus")

    def test_item_registers_again_with_a_restarted_watcher(self):
        watcher, client, window, item = self.start_with_tray()
        watcher.stop()
        again = self.start_watcher()
        registration = again.wait_for("registered")
        self.assertEqual((registration["registered"], registration["path"]),
                         (item.service, item.path))
        self.assertEqual([entry["label"] for entry in item.entries()], MENU_LABELS)

    def test_without_a_watcher_the_program_runs_without_a_tray(self):
        client, window = self.start_client()
        self.assertTrue(window.is_viewable())
        self.assertEqual([n for n in self.bus.names() if n.startswith(ITEM_NAME_PREFIX)], [])
        # The icon was not made, so a watcher that comes later gets nothing.
        watcher = self.start_watcher()
        time.sleep(2)
        self.assertEqual([r for r in watcher.records() if "registered" in r], [])
        self.assertIsNone(client.popen.poll())
