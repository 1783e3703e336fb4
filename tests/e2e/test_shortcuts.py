"""The system-wide shortcuts of the game page: F11, Esc and the boss key Alt+A, whichever
program has the focus; and a key that another program holds first."""

import os
import time

from harness.client import ClientCase
from harness.processes import wait_until
from harness.x11 import Window

FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fakes")
FULLSCREEN = "_NET_WM_STATE_FULLSCREEN"


class ShortcutTest(ClientCase):
    def start_listener(self):
        """Another program with the keyboard focus, which writes each key it is given."""
        listener = self.desktop.spawn("key_listener",
                                      ["/usr/bin/python3", os.path.join(FAKES, "key_listener.py")])
        self.addCleanup(listener.stop)
        listener.wait_for_line(r"^ready$", 15)
        listener.window = Window.of_process(self.desktop, listener.pid)
        listener.window.activate()
        return listener

    def key(self, *keys):
        self.desktop.run(["xdotool", *keys])

    def fullscreen(self, window):
        return FULLSCREEN in window.states()

    def test_f11_toggles_full_screen_and_esc_leaves_it_while_another_program_has_the_focus(self):
        client, window, mark = self.start_client()
        self.open_game_page(window)
        listener = self.start_listener()
        keys_seen = len(listener.lines)

        self.key("key", "F11")
        wait_until(lambda: self.fullscreen(window), 10, "F11 turns full screen on")
        self.key("key", "F11")
        wait_until(lambda: not self.fullscreen(window), 10, "F11 again turns it off")
        # The window manager gives the focus to a window going full screen; the keys act
        # whoever has it.
        listener.window.activate()
        self.key("key", "F11")
        wait_until(lambda: self.fullscreen(window), 10, "F11 turns it on once more")
        listener.window.activate()
        self.key("key", "Escape")
        wait_until(lambda: not self.fullscreen(window), 10, "Esc leaves full screen")
        listener.window.activate()
        self.key("key", "Escape")
        time.sleep(1)
        self.assertFalse(self.fullscreen(window), "Esc in windowed mode changes nothing")
        self.assertTrue(window.maximized())

        # The shortcuts never reach the focused program; chords that are not registered do.
        listener.window.activate()
        self.key("key", "ctrl+F11", "alt+shift+a", "F12")
        listener.wait_for_line(r"^key F12$", 10, start=keys_seen)
        self.assertEqual(listener.lines[keys_seen:],
                         ["key <Primary>F11", "key <Shift><Alt>a", "key F12"])
        self.assertFalse(self.fullscreen(window), "Ctrl+F11 is not the shortcut")
        self.assertTrue(window.is_viewable(), "Alt+Shift+A is not the boss key")

    def test_holding_f11_toggles_once(self):
        client, window, mark = self.start_client()
        self.open_game_page(window)
        listener = self.start_listener()
        # A key held this long repeats: the listener sees F12 many times.
        self.key("keydown", "F12", "sleep", "1.5", "keyup", "F12")
        wait_until(lambda: listener.lines.count("key F12") > 5, 5, "a held key repeats")
        holding = self.desktop.spawn("xdotool_hold",
                                     ["xdotool", "keydown", "F11", "sleep", "2", "keyup", "F11"])
        self.addCleanup(holding.stop)
        states = []
        while holding.popen.poll() is None:
            states.append(self.fullscreen(window))
            time.sleep(0.05)
        time.sleep(1)
        states.append(self.fullscreen(window))
        # Off, then on for good: one toggle, however long the key was held.
        self.assertTrue(states[-1], "holding F11 turns full screen on")
        first_on = states.index(True)
        self.assertEqual(states[first_on:], [True] * (len(states) - first_on), states)

    def test_alt_a_hides_the_window_and_brings_it_back_with_the_focus(self):
        client, window, mark = self.start_client()
        self.open_game_page(window)
        self.start_listener()
        self.key("key", "alt+a")
        wait_until(lambda: not window.is_viewable(), 10, "Alt+A hides the window")
        self.key("key", "alt+a")
        wait_until(window.is_viewable, 10, "Alt+A shows it again")
        wait_until(lambda: self.desktop.run(["xdotool", "getactivewindow"]).strip() == window.id,
                   10, "the window has the focus")
        # A minimized window counts as visible: the boss key hides it.
        self.key("windowminimize", "--sync", window.id)
        self.assertTrue(self.managed(window))
        self.key("key", "alt+a")
        wait_until(lambda: not self.managed(window), 10, "Alt+A hides the minimized window")

    def managed(self, window):
        """Whether the window manager lists the window: shown or minimized, not hidden."""
        listed = self.desktop.run(["xprop", "-root", "_NET_CLIENT_LIST"]).partition("#")[2]
        return int(window.id) in [int(number, 16) for number in listed.replace(",", " ").split()]

    def test_a_key_held_by_another_program_is_reported_and_the_client_runs_on(self):
        grabber = self.desktop.spawn("key_grabber", ["/usr/bin/python3",
                                                     os.path.join(FAKES, "key_grabber.py"), "F11"])
        self.addCleanup(grabber.stop)
        grabber.wait_for_line(r"^grabbed$", 15)
        client, window, mark = self.start_client()
        self.open_game_page(window)
        wait_until(lambda: "cannot register the shortcut f11" in self.stderr_text(client), 10,
                   "the refusal is written to standard error")
        self.assertIn("cannot register the shortcut f11: another program holds this key\n",
                      self.stderr_text(client))
        # None of the three is taken, and the client goes on.
        self.key("key", "alt+a")
        time.sleep(1)
        self.assertTrue(window.is_viewable())
        self.assertIsNone(client.popen.poll())
