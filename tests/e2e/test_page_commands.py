"""The framework's image, menu and tray commands from a game page, in the real engine: an
image from PNG bytes read back, a tray icon of the page with its own menu as a desktop host
sees it, a popup menu and a window menu bar, each choice reaching the page's callback."""

import json
import time

from harness.script_page import ScriptPageCase
from harness.status_notifier import Bus, StatusNotifierWatcher, TrayItem


class PageCommandsTest(ScriptPageCase):
    def result(self, mark, script):
        reports = self.script_reports(mark, script, lambda r: "result" in r or "error" in r)
        [done] = [r for r in reports if "result" in r or "error" in r]
        self.assertNotIn("error", done)
        return json.loads(done["result"])

    def heard(self, mark, script, count=1):
        """The payloads the script's callbacks heard, in the order heard, once there are `count`
        of them."""
        reports = self.script_reports(
            mark, script, lambda r: len([x for x in self.host.reports(mark)
                                         if x.get("script") == script and "heard" in x]) >= count)
        heard = sorted((r for r in reports if "heard" in r), key=lambda r: int(r["order"]))
        return [(r["heard"], json.loads(r["payload"])) for r in heard]

    def test_image_from_png_bytes_reads_back_its_size_and_pixels(self):
        client, window, mark = self.open_script_page("image")
        self.assertEqual(self.result(mark, "image"), {
            "size": {"width": 2, "height": 1},
            "rgba": [255, 0, 0, 255, 0, 0, 255, 255]})

    def tray_host(self):
        """A watcher, and a connection of the test's to the bus, as a desktop's tray host has."""
        watcher = StatusNotifierWatcher(self.desktop)
        self.addCleanup(watcher.stop)
        bus = Bus(self.desktop)
        self.addCleanup(bus.close)
        return watcher, bus

    def page_item(self, watcher, bus, tray_id):
        """The registration of the page's icon of that id, and the icon."""
        registration = watcher.wait_for("registered", where=lambda r: TrayItem(
            bus, r["registered"], r["path"]).property("Id").endswith(f"-{tray_id}"))
        return registration, TrayItem(bus, registration["registered"], registration["path"])

    def test_a_page_tray_icon_shows_its_menu_and_reports_choices(self):
        watcher, bus = self.tray_host()
        client, window, mark = self.open_script_page("tray")
        # The client's own icon is not the page's to reach.
        self.assertEqual(self.result(mark, "tray"), {"id": "market", "own": None})
        _, item = self.page_item(watcher, bus, "market")
        self.assertEqual(item.property("ToolTip")[2], "集市")
        [(width, height, argb)] = item.property("IconPixmap")
        self.assertEqual((width, height, bytes(argb)[:4]), (16, 16, bytes([200] * 4)))
        self.assertEqual([entry["label"] for entry in item.entries()], ["出售"])
        item.activate()
        item.choose("出售")
        heard = self.heard(mark, "tray", count=3)
        self.assertEqual(heard, [
            ("icon", {"type": "Click", "id": "market", "button": "Left", "buttonState": "Down"}),
            ("icon", {"type": "Click", "id": "market", "button": "Left", "buttonState": "Up"}),
            ("menu", "sell")])

    def test_a_new_tooltip_tells_hosts_of_the_tooltip_and_title_alone(self):
        watcher, bus = self.tray_host()
        client, window, mark = self.open_script_page("tray_tooltip")
        self.result(mark, "tray_tooltip")
        registration, item = self.page_item(watcher, bus, "notice")
        sender = registration["sender"]
        watcher.wait_for("signal", where=lambda r: r["signal"] == "NewToolTip"
                         and r["sender"] == sender)
        # The item's signals arrive in order, and the icon's would come before the tooltip's.
        signals = [r["signal"] for r in watcher.records()
                   if r.get("signal", "").startswith("New") and r["sender"] == sender]
        self.assertEqual(signals, ["NewTitle", "NewToolTip"])
        self.assertEqual(item.property("ToolTip")[2], "集市已关")
        self.assertEqual(item.property("Title"), "集市已关")

    def test_a_popup_menu_reports_the_chosen_item(self):
        client, window, mark = self.open_script_page("popup")
        self.result(mark, "popup")
        time.sleep(0.5)
        self.desktop.screenshot(self.artifact("page-popup-menu.png"))
        # The popup holds the keyboard: the first item, then its choice.
        self.desktop.run(["xdotool", "key", "Down", "Return"])
        self.assertEqual(self.heard(mark, "popup"), [("menu", "attack")])
        self.assertIsNone(client.popen.poll())

    def test_a_window_menu_bar_sits_above_the_page_and_reports_choices(self):
        client, window, mark = self.open_script_page("menubar")
        view_height = self.result(mark, "menubar")["height"]
        window_height = window.inner_geometry()[3]
        # The bar sits above the view, in the window's client area.
        self.assertGreater(window_height - view_height, 10, (window_height, view_height))
        self.desktop.screenshot(self.artifact("page-menu-bar.png"))
        # The bar's first menu, at the window's top-left, opens; its first item is chosen.
        window.activate()
        window.click(20, 10)
        time.sleep(0.5)
        self.desktop.run(["xdotool", "key", "Down", "Return"])
        self.assertEqual(self.heard(mark, "menubar"), [("menu", "save")])
