"""The system-wide shortcuts of the game page on Wayland, through the desktop portal's
GlobalShortcuts (the fake portal of tests/fixtures presses them), and a desktop without a
portal."""

from harness.processes import wait_until
from harness.wayland import OUTPUT, WaylandClientCase


class PortalShortcutTest(WaylandClientCase):
    def test_f11_esc_and_alt_a_act_on_the_window(self):
        portal = self.start_portal()
        client, window, mark = self.start_client()
        self.open_game_page(window)
        binds = [record["bind"] for record in portal.records("bind")]
        self.assertEqual([[(shortcut["id"], shortcut["preferred_trigger"]) for shortcut in bind]
                          for bind in binds],
                         [[("escape", "Escape")], [("f11", "F11")], [("alt+a", "ALT+a")]])

        full_screen = lambda: window.has(fullscreen=True, width=OUTPUT[0], height=OUTPUT[1])
        portal.steer("press f11")
        wait_until(full_screen, 10, "F11 turns full screen on")
        portal.steer("press f11")
        wait_until(lambda: window.has(fullscreen=False, maximized=True), 10,
                   "F11 again turns it off")
        portal.steer("press f11")
        wait_until(full_screen, 10, "F11 turns it on once more")
        portal.steer("press escape")
        wait_until(lambda: window.has(fullscreen=False, maximized=True), 10,
                   "Esc leaves full screen")

        portal.steer("press alt+a")
        wait_until(lambda: not window.shown(), 10, "Alt+A hides the window")
        portal.steer("press alt+a")
        wait_until(lambda: window.has(activated=True, maximized=True), 10,
                   "Alt+A shows it again, with the focus")
        self.assertIsNone(client.popen.poll())

    def test_without_a_portal_the_refusal_is_reported_and_the_client_runs_on(self):
        client, window, mark = self.start_client()
        self.open_game_page(window)
        line = ("cannot register the shortcut escape: "
                "no desktop portal (org.freedesktop.portal.Desktop) on the session bus\n")
        wait_until(lambda: line in self.stderr_text(client), 10,
                   "the refusal is written to standard error")
        self.assertIsNone(client.popen.poll())
        self.assertTrue(window.has(maximized=True))
