"""The framework's image, menu and tray commands from a game page, in the real engine: an
image from PNG bytes read back, a tray icon of the page with its own menu as a desktop host
sees it, a popup menu and a window menu bar, each choice reaching the page's callback."""

import json
import time

from harness.processes import wait_until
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

    def test_a_page_tray_icon_shows_its_menu_and_reports_choices(self):
        watcher = StatusNotifierWatcher(self.desktop)
        self.addCleanup(watcher.stop)
        bus = Bus(self.desktop)
        self.addCleanup(bus.close)
        client, window, mark = self.open_script_page("tray")
        # The client's own icon is not the page's to reach.
        self.assertEqual(self.result(mark, "tray"), {"id": "market", "own": None})

        def page_item():
            for record in watcher.records():
                if "registered" in record:
                    item = TrayItem(bus, record["registered"], record["path"])
                    if item.property("Id").endswith("-market"):
                        return item
            return None
        item = wait_until(page_item, 20, "the page's icon is registered")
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
