"""A private Wayland desktop: weston's headless compositor on a socket of its own in the
desktop's own runtime folder, with the driver module of tests/e2e/compositor, which gives it a
seat the test drives and tells what windows it shows; a session bus and a fresh home as on
the X11 desktop, and the fake desktop portal of tests/fixtures. No program may read another's
windows on Wayland, so the tests ask the compositor."""

import itertools
import json
import os
import re

from . import case
from .client import GAME_TITLE
from .desktop import Desktop
from .processes import wait_until
from .programs import GAME_PATH, LOGIN_PATH

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures")
PORTAL = os.path.join(FIXTURES, "global_shortcuts_portal.py")
SESSION_BUS_CONFIG = os.path.join(FIXTURES, "session_bus.conf")

OUTPUT = (1280, 800)
# Evdev codes of the keys the tests type.
KEYS = {"ctrl": 29, "alt": 56, "shift": 42, "escape": 1, "f11": 87, "a": 30, "r": 19}
# Where GTK draws the close button in a window's title bar, from its top-right corner.
CLOSE_BOX = (-20, 18)
# The client area of the login page's window; the compositor's geometry adds GTK's title bar.
LOGIN_CLIENT_SIZE = (600, 430)
SOCKETS = itertools.count(1)
# The game window's titles: the login page's and the game page's.
MAIN_TITLES = ("Quorvane", GAME_TITLE)


class WaylandDesktop(Desktop):
    def __init__(self, log_dir, driver):
        super().__init__(log_dir)
        self.driver = driver

    def _bus_config(self):
        # No service of the machine is started on demand: a real portal would answer instead
        # of the fake one, or instead of none.
        return [f"--config-file={os.path.abspath(SESSION_BUS_CONFIG)}"]

    def _start_display(self):
        width, height = OUTPUT
        # Named for this run alone, in a folder of its own: other runs never meet it.
        self.socket = f"quorvane-e2e-{os.getpid()}-{next(SOCKETS)}"
        self.compositor = self._spawn(
            "weston", ["weston", "--backend=headless-backend.so", f"--socket={self.socket}",
                       f"--width={width}", f"--height={height}", "--idle-time=0",
                       f"--modules={self.driver}"],
            env={"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime},
            stdin=True)
        self.compositor.wait_for_line(r'^\{"driver": "ready"\}', timeout=15)
        wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket)), 15,
                   "weston listens on its socket")
        return {"WAYLAND_DISPLAY": self.socket, "GDK_BACKEND": "wayland"}

    def _start_window_manager(self):
        """The compositor is the window manager."""

    def command(self, line, timeout=15):
        """Runs a driver command; gives the window records it wrote before it was done."""
        start = len(self.compositor.lines)
        self.compositor.send(line)
        done = json.dumps({"done": line})
        self.compositor.wait_for_line("^" + re.escape(done) + "$", timeout, start=start)
        records = []
        for text in self.compositor.lines[start:]:
            if text == done:
                break
            if text.startswith('{"unknown"'):
                raise AssertionError(f"the driver does not know {line!r}")
            if text.startswith('{"window"'):
                records.append(json.loads(text)["window"])
        return records

    def windows(self):
        """The shown top-level windows, top first, as the compositor describes them."""
        return self.command("windows")

    def click(self, x, y, times=1):
        self.command(f"move {x} {y}")
        for _ in range(times):
            self.command("click")

    def press(self, *keys):
        """Types a chord of KEYS names ("ctrl", "r") into the window with the focus."""
        self.command("key " + " ".join(str(KEYS[key]) for key in keys))


class Toplevel:
    """The top-level window of a process with one of the titles, read from the compositor
    each time: Wayland gives windows no name another program could keep."""

    def __init__(self, desktop, pid, titles):
        self.desktop = desktop
        self.pid = pid
        self.titles = titles

    @classmethod
    def of_process(cls, desktop, pid, titles, timeout=30):
        window = cls(desktop, pid, titles)
        wait_until(window.facts, timeout, f"a window of pid {pid} titled {titles} is shown")
        return window

    def facts(self):
        """What the compositor tells of the window; None while it is not shown."""
        for window in self.desktop.windows():
            if window["pid"] == self.pid and window["title"] in self.titles:
                return window
        return None

    def shown(self):
        return self.facts() is not None

    def has(self, **expected):
        """Whether the window is shown with these facts."""
        facts = self.facts()
        return facts is not None and all(facts[key] == value for key, value in expected.items())

    def click(self, x, y, times=1):
        """Clicks at a point of the window from its top-left corner; a negative x counts
        from its right edge."""
        facts = self.facts()
        left = facts["x"] + (x if x >= 0 else facts["width"] + x)
        self.desktop.click(left, facts["y"] + y, times)

    def click_close_box(self):
        self.click(*CLOSE_BOX)


class FakePortal:
    """The fixture desktop portal on the desktop's session bus; its reports are JSON lines."""

    def __init__(self, desktop, flags=()):
        self.process = desktop.spawn("portal", ["/usr/bin/python3", PORTAL, *flags], stdin=True)
        self.process.wait_for_line(r'^\{"ready"', timeout=15)

    def steer(self, line):
        mark = len(self.process.lines)
        self.process.send(line)
        self.process.wait_for_line("^" + re.escape(json.dumps({"done": line})) + "$", 10,
                                   start=mark)

    def records(self, key):
        return [record for record in map(json.loads, self.process.lines) if key in record]

    def stop(self):
        self.process.stop()


class WaylandCase(case.DesktopCase):
    """Gives each test class a Wayland desktop instead of an X11 one."""

    @classmethod
    def make_desktop(cls, log_dir):
        return WaylandDesktop(log_dir, case.BUILD.weston_driver)


class WaylandClientCase(WaylandCase):
    def start_portal(self, flags=()):
        portal = FakePortal(self.desktop, flags)
        self.addCleanup(portal.stop)
        return portal

    def start_client(self, env_extra=None):
        """Starts the client; gives it, its window and the host mark from before the start."""
        mark = self.host.mark()
        # Its standard error in a file of the test's own, which the test reads.
        client = self.desktop.spawn(f"quorvane.{self._testMethodName}", [case.BUILD.client],
                                    env_extra=env_extra)
        self.addCleanup(client.stop)
        window = Toplevel.of_process(self.desktop, client.pid, MAIN_TITLES)
        self.host.wait_for(LOGIN_PATH, since=mark)
        return client, window, mark

    def open_game_page(self, window):
        """Follows the login page's link to the game server page of server s12, and waits
        until its first load has retitled and maximised the window."""
        mark = self.host.mark()
        facts = window.facts()
        width, height = LOGIN_CLIENT_SIZE
        title_bar = facts["height"] - height
        # The link is the button in the middle of the login panel.
        window.click(width // 2, title_bar + height // 2 + 58)
        self.host.wait_for(GAME_PATH, since=mark)
        wait_until(lambda: window.has(title=GAME_TITLE, maximized=True), 30,
                   "the game page retitles and maximises the window")

    def stderr_text(self, process):
        with open(process.stderr_path, encoding="utf-8", errors="replace") as log:
            return log.read()
