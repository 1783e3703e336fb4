"""Reading and driving top-level windows with the X tools (xdotool, xprop, xwininfo, wmctrl)."""

import re

from .processes import wait_until


class Window:
    def __init__(self, desktop, window_id):
        self.desktop = desktop
        self.id = window_id

    @classmethod
    def of_process(cls, desktop, pid, timeout=30):
        """The visible top-level window of the process, once it is mapped."""
        def find():
            found = desktop.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                check=False).split()
            return found[0] if found else None
        return cls(desktop, wait_until(find, timeout, f"a window of pid {pid} is shown"))

    @classmethod
    def named(cls, desktop, pid, title, timeout=15):
        """A shown top-level window of the process with this title (a message box)."""
        def find():
            found = desktop.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                 str(pid), "--name", f"^{title}$"], check=False).split()
            return found[0] if found else None
        return cls(desktop, wait_until(find, timeout, f"a window titled {title!r} is shown"))

    def _prop(self, name):
        return self.desktop.run(["xprop", "-id", self.id, name], check=False)

    def title(self):
        # In a UTF-8 locale xprop writes the text as it is, with quotes and backslashes escaped.
        match = re.search(r'= "(.*)"$', self._prop("_NET_WM_NAME").strip())
        return re.sub(r'\\(.)', r'\1', match.group(1)) if match else None

    def transient_for(self):
        """The id of the window this one belongs to (a dialog's parent), or None."""
        match = re.search(r"window id # (0x[0-9a-f]+)", self._prop("WM_TRANSIENT_FOR"))
        return str(int(match.group(1), 16)) if match else None

    def states(self):
        return set(re.findall(r"_NET_WM_STATE_\w+", self._prop("_NET_WM_STATE")))

    def allowed_actions(self):
        return set(re.findall(r"_NET_WM_ACTION_\w+", self._prop("_NET_WM_ALLOWED_ACTIONS")))

    def maximized(self):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= self.states()

    def is_viewable(self):
        return "Map State: IsViewable" in self.desktop.run(["xwininfo", "-id", self.id],
                                                           check=False)

    def inner_geometry(self):
        """(x, y, width, height) of the client area, in screen pixels."""
        info = self.desktop.run(["xwininfo", "-id", self.id])
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame_extents(self):
        """(left, right, top, bottom) of the frame the window manager draws."""
        numbers = re.findall(r"\d+", self._prop("_NET_FRAME_EXTENTS").partition("=")[2])
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def outer_geometry(self):
        x, y, width, height = self.inner_geometry()
        left, right, top, bottom = self.frame_extents()
        return (x - left, y - top, width + left + right, height + top + bottom)

    def size_hints(self):
        """The minimum and maximum size the window asks for, or None for each."""
        text = self._prop("WM_NORMAL_HINTS")
        minimum = re.search(r"minimum size: (\d+) by (\d+)", text)
        maximum = re.search(r"maximum size: (\d+) by (\d+)", text)
        pair = lambda m: (int(m.group(1)), int(m.group(2))) if m else None
        return pair(minimum), pair(maximum)

    def activate(self):
        self.desktop.run(["xdotool", "windowactivate", "--sync", self.id], check=False)
        wait_until(lambda: self.desktop.run(["xdotool", "getactivewindow"],
                                            check=False).strip() == self.id,
                   10, "the window has the focus")

    def press(self, keys):
        """Types a key chord (xdotool names, e.g. "ctrl+r") into the focused window."""
        self.activate()
        self.desktop.run(["xdotool", "key", "--clearmodifiers", keys])

    def click(self, x, y, button=1):
        """Clicks at a point of the client area."""
        self.desktop.run(["xdotool", "mousemove", "--window", self.id, str(x), str(y),
                          "click", str(button)])

    def drag_from(self, start, end, release=True):
        """Drags with the left button from a screen point to a point of this window."""
        run = self.desktop.run
        run(["xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"])
        x, y = self.inner_geometry()[:2]
        # The source starts the drag after a few motions; the target needs some to follow.
        for step in range(1, 11):
            px = start[0] + (x + end[0] - start[0]) * step // 10
            py = start[1] + (y + end[1] - start[1]) * step // 10
            run(["xdotool", "mousemove", str(px), str(py), "sleep", "0.1"])
        if release:
            run(["xdotool", "sleep", "0.3", "mouseup", "1"])

    def request_close(self):
        """Closes as the title bar's close button does (WM_DELETE_WINDOW)."""
        self.desktop.run(["wmctrl", "-i", "-c", self.id])

    def request_maximize(self):
        """Asks the window manager to maximise, as a double click on the title bar does."""
        self.desktop.run(["wmctrl", "-i", "-r", self.id, "-b",
                          "add,maximized_vert,maximized_horz"])
