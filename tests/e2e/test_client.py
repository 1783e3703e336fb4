"""The client program itself on a real X display, against the local game host."""

import os
import subprocess
import time

from harness.case import BUILD
from harness.client import GAME_TITLE, ClientCase
from harness.processes import wait_until
from harness.programs import CLIENT_IDENTIFIER, GAME_PATH, LOGIN_PATH


class ClientTest(ClientCase):
    def changed_pixels(self, window, act):
        """How many pixels of the window's area change on the screen when `act` runs."""
        x, y, width, height = window.inner_geometry()
        crop = f"{width}x{height}+{x}+{y}"
        before, after = self.artifact("before.png"), self.artifact("after.png")
        self.desktop.screenshot(before)
        act()
        time.sleep(1.5)
        self.desktop.screenshot(after)
        # compare writes the count of differing pixels to standard error.
        done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%",
                               f"{before}[{crop}]", f"{after}[{crop}]", "null:"],
                              capture_output=True, timeout=60)
        return int(float(done.stderr.split()[0]))

    def test_window_opens_on_the_login_page(self):
        client, window, mark = self.start_client()
        self.assertEqual(window.title(), "Quorvane")
        self.assertEqual(window.inner_geometry()[2:], (600, 430))
        self.assertEqual(window.size_hints(), ((600, 430), (600, 430)))
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", window.allowed_actions())
        # Centred by its outer size, frame and all, which openbox tells before the window
        # is shown: each half of the screen less each half of the frame.
        ox, oy, width, height = window.outer_geometry()
        self.assertEqual(window.frame_extents(), (1, 1, 20, 1))
        self.assertEqual((ox, oy), (960 - width // 2, 540 - height // 2))
        self.assertEqual((ox, oy), (659, 315))
        time.sleep(1)  # the page paints after it has loaded
        shot = self.desktop.screenshot(self.artifact("client-login.png"))
        with open(shot, "rb") as image:
            self.assertEqual(image.read(8), b"\x89PNG\r\n\x1a\n")

    def test_login_page_has_no_context_menu_but_game_pages_do(self):
        client, window, mark = self.start_client()
        time.sleep(1)
        self.assertLess(self.changed_pixels(window, lambda: window.click(40, 40, button=3)), 50)
        window.click(300, 300)
        title_set = lambda: window.title() == GAME_TITLE
        self.navigate_to_game(window)
        wait_until(title_set, 30, "the game page's title is set")
        time.sleep(1)
        # The game page keeps the engine's menu: the same click now opens it.
        self.assertGreater(self.changed_pixels(window, lambda: window.click(40, 40, button=3)),
                           500)

    def test_game_page_maximises_and_retitles_the_window(self):
        client, window, mark = self.start_client()
        time.sleep(1)
        request = self.navigate_to_game(window)
        self.assertEqual(request["query"], "is_client=1&domain=s12")
        wait_until(window.maximized, 30, "the window is maximised")
        wait_until(lambda: window.title() == GAME_TITLE, 10, "the title names server 12")
        self.assertIn("_NET_WM_ACTION_MAXIMIZE_HORZ", window.allowed_actions())
        time.sleep(1)
        self.desktop.screenshot(self.artifact("client-game.png"))
        # Ctrl+R reloads, and the page-load hook maximises the restored window again.
        subprocess.run(["wmctrl", "-i", "-r", window.id, "-b",
                        "remove,maximized_vert,maximized_horz"], env=self.desktop.env, timeout=10)
        wait_until(lambda: not window.maximized(), 10, "the window is restored")
        reload_mark = self.host.mark()
        window.press("ctrl+r")
        self.host.wait_for(GAME_PATH, since=reload_mark)
        wait_until(window.maximized, 30, "the reloaded game page maximises the window")
        self.assertEqual(window.title(), GAME_TITLE)

    def test_cookie_of_the_game_host_survives_a_restart(self):
        client, window, mark = self.start_client()
        first = self.host.wait_for(LOGIN_PATH, since=mark)
        self.assertNotIn("qvrn_session", first["cookies"])
        # The host set a lasting cookie with the login page; the next start carries it.
        profile = BUILD.profile_dir(self.desktop, CLIENT_IDENTIFIER)
        wait_until(lambda: os.path.exists(os.path.join(profile, "data", "cookies.sqlite")), 15,
                   "the cookie database is in the profile folder")
        time.sleep(1)
        client.stop()
        client, window, mark = self.start_client()
        again = self.host.wait_for(LOGIN_PATH, since=mark)
        self.assertRegex(again["cookies"].get("qvrn_session", ""), r"^[0-9a-f]{16}$")
