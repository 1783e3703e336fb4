"""A private desktop: Xvfb on a free display, openbox, a session bus and a fresh home."""

import os
import shutil
import subprocess
import tempfile

from .processes import Process, WaitTimeout, wait_until

SCREEN = (1920, 1080)


class Desktop:
    """Start with `with Desktop(log_dir) as desktop:`; `desktop.env` is for the programs."""

    def __init__(self, log_dir, scale=1):
        self.log_dir = log_dir
        self.scale = scale
        self.processes = []

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        os.makedirs(self.log_dir, exist_ok=True)
        self.home = tempfile.mkdtemp(prefix="quorvane-e2e-home-")
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            # No accessibility bus runs on this desktop.
            "NO_AT_BRIDGE": "1",
        }
        self.env.update(self._start_display())
        bus = self._spawn("dbus", ["dbus-daemon", *self._bus_config(), "--nofork",
                                   "--print-address=1"])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.wait_for_line(r"^unix:", timeout=10)
        self._start_window_manager()

    def _bus_config(self):
        return ["--session"]

    def _start_display(self):
        """Starts the display server; gives the variables that lead programs to it."""
        self.display = self._start_xvfb()
        return {"DISPLAY": self.display, "GDK_BACKEND": "x11", "GDK_SCALE": str(self.scale)}

    def _start_window_manager(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])
        wait_until(self._window_manager_ready, 15, "openbox manages the display")

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        width, height = SCREEN
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                    env={"PATH": "/usr/bin:/bin"}, pass_fds=(write_end,))
        os.close(write_end)
        # Xvfb picks a free display and writes its number once it accepts clients.
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise WaitTimeout("Xvfb did not start: " + self.processes[-1].stderr_tail())
        return ":" + number.decode()

    def _window_manager_ready(self):
        answer = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in answer

    def _spawn(self, name, argv, env=None, stdin=False, pass_fds=()):
        process = Process(name, argv, env=env if env is not None else self.env,
                          log_dir=self.log_dir, stdin=stdin, pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def spawn(self, name, argv, env_extra=None, stdin=False):
        """Starts a program on this desktop; it is stopped with the desktop at the latest."""
        env = dict(self.env, **(env_extra or {}))
        return self._spawn(name, argv, env=env, stdin=stdin)

    def run(self, argv, check=True, timeout=15):
        """Runs a short command (an X tool) on this desktop and gives its output."""
        done = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError(f"{argv} failed: {done.stderr.decode(errors='replace')}")
        return done.stdout.decode("utf-8", "replace")

    def screenshot(self, path):
        self.run(["import", "-window", "root", path], timeout=30)
        return path

    def stop(self):
        for process in reversed(self.processes):
            process.stop()
        self.processes = []
        if getattr(self, "home", None):
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None
