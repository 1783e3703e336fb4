"""Closing the game window asks in a message box; the answer ends the client or hides the window."""

import time

from harness.client import ClientCase
from harness.processes import wait_until
from harness.x11 import Window

BOX_TITLE = "请确认"


class CloseBoxTest(ClientCase):
    def open_close_box(self, client, window):
        window.request_close()
        box = Window.named(self.desktop, client.pid, BOX_TITLE)
        box.activate()
        return box

    def click_button(self, box, index):
        """Clicks the first (OK) or second (cancel) of the box's two buttons, which share
        its bottom row."""
        x, y, width, height = box.inner_geometry()
        box.click(width * (2 * index + 1) // 4, height - 12)

    def test_escape_dismisses_the_box_and_hides_the_window(self):
        # On the login page, before the system-wide shortcuts take Esc for themselves.
        client, window, mark = self.start_client()
        time.sleep(1)
        self.open_close_box(client, window)
        self.assertTrue(window.is_viewable(), "the window stays while the box asks")
        self.desktop.screenshot(self.artifact("close-box.png"))
        self.desktop.run(["xdotool", "key", "Escape"])
        wait_until(lambda: not window.is_viewable(), 10, "Esc hides the window")
        time.sleep(0.5)
        self.assertIsNone(client.popen.poll(), "the client runs on in the background")

    def test_cancel_hides_alt_a_shows_and_ok_ends_the_client_with_0(self):
        client, window, mark = self.start_client()
        self.open_game_page(window)
        box = self.open_close_box(client, window)
        self.click_button(box, 1)
        wait_until(lambda: not window.is_viewable(), 10, "the cancel button hides the window")
        time.sleep(0.5)
        self.assertIsNone(client.popen.poll())

        self.desktop.run(["xdotool", "key", "alt+a"])
        wait_until(window.is_viewable, 10, "Alt+A shows the window again")
        wait_until(lambda: self.desktop.run(["xdotool", "getactivewindow"]).strip() == window.id,
                   10, "the shown window has the focus")

        # Every close asks again.
        box = self.open_close_box(client, window)
        self.click_button(box, 0)
        self.assertEqual(client.wait_exit(15), 0)

    def test_hot_keys_pressed_while_the_box_asks_act_after_the_answer(self):
        client, window, mark = self.start_client()
        self.open_game_page(window)
        box = self.open_close_box(client, window)
        # The box blocks the loop: Alt+A waits, so it finds the window hidden by the answer
        # and shows it. Handled at once, it would hide the window before the answer.
        self.desktop.run(["xdotool", "key", "alt+a"])
        time.sleep(1)
        self.assertTrue(box.is_viewable(), "Alt+A does not touch the box")
        self.click_button(box, 1)
        time.sleep(2)
        self.assertTrue(window.is_viewable(), "Alt+A ran after the answer had hidden the window")
        self.assertIsNone(client.popen.poll())
