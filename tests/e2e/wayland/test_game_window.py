"""The game window on a Wayland compositor: fixed-size on the login page, maximised and
retitled by every game page and reload (a compositor ends a client whose maximised window
keeps another size), and the close box that asks first."""

from harness.client import GAME_TITLE
from harness.processes import wait_until
from harness.programs import CLIENT_IDENTIFIER, GAME_PATH
from harness.wayland import LOGIN_CLIENT_SIZE, OUTPUT, Toplevel, WaylandClientCase

BOX_TITLE = "请确认"


class GameWindowTest(WaylandClientCase):
    def test_login_page_opens_a_window_of_fixed_size(self):
        client, window, mark = self.start_client()
        facts = window.facts()
        self.assertEqual((facts["title"], facts["app_id"]), ("Quorvane", CLIENT_IDENTIFIER))
        self.assertEqual(facts["width"], LOGIN_CLIENT_SIZE[0])
        # Below the client area is GTK's own title bar, with the close box.
        self.assertGreater(facts["height"], LOGIN_CLIENT_SIZE[1])
        self.assertFalse(facts["maximized"])

    def test_game_page_and_its_reloads_maximise_the_window_and_the_client_runs_on(self):
        client, window, mark = self.start_client()
        self.open_game_page(window)
        facts = window.facts()
        self.assertEqual(facts["width"], OUTPUT[0])
        for _ in range(2):
            # A double click on the title bar restores the window; Ctrl+R reloads, and the
            # reloaded game page maximises it again.
            window.click(facts["width"] // 2, 12, times=2)
            wait_until(lambda: window.has(maximized=False), 10, "the window is restored")
            reload_mark = self.host.mark()
            self.desktop.press("ctrl", "r")
            self.host.wait_for(GAME_PATH, since=reload_mark)
            wait_until(lambda: window.has(maximized=True, width=OUTPUT[0]), 30,
                       "the reloaded game page maximises the window")
            self.assertEqual(window.facts()["title"], GAME_TITLE)
        self.assertIsNone(client.popen.poll())
        self.assertNotIn("Protocol error", self.stderr_text(client))

    def test_close_box_asks_and_the_answers_hide_the_window_or_end_the_client(self):
        portal = self.start_portal()
        client, window, mark = self.start_client()
        self.open_game_page(window)
        box = self.open_close_box(client, window)
        self.assertTrue(window.shown(), "the window stays while the box asks")
        self.click_button(box, 1)
        wait_until(lambda: not window.shown(), 10, "the cancel button hides the window")
        self.assertIsNone(client.popen.poll())

        portal.steer("press alt+a")
        wait_until(lambda: window.has(activated=True, maximized=True), 10,
                   "Alt+A shows the window again, with the focus")
        box = self.open_close_box(client, window)
        self.click_button(box, 0)
        self.assertEqual(client.wait_exit(15), 0)

    def open_close_box(self, client, window):
        window.click_close_box()
        return Toplevel.of_process(self.desktop, client.pid, (BOX_TITLE,), timeout=15)

    def click_button(self, box, index):
        """Clicks the first (OK) or second (cancel) of the box's two buttons, which share
        its bottom row."""
        facts = box.facts()
        box.click(facts["width"] * (2 * index + 1) // 4, facts["height"] - 12)
