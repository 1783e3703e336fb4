"""Child processes with their output collected line by line, stopped by PID."""

import os
import re
import signal
import subprocess
import threading
import time


class WaitTimeout(AssertionError):
    """A wait ran out of time; the message carries what the process said."""


class Process:
    """A started program whose standard output is read into lines as it comes."""

    def __init__(self, name, argv, env=None, log_dir=None, stdin=False, pass_fds=()):
        self.name = name
        self.lines = []
        self._changed = threading.Condition()
        stderr = subprocess.DEVNULL
        self.stderr_path = None
        if log_dir:
            self.stderr_path = os.path.join(log_dir, f"{name}.stderr.log")
            stderr = open(self.stderr_path, "ab")
        # A session of its own, so that the whole group (the engine's helper processes of
        # the client) can be ended through the one PID started here.
        self.popen = subprocess.Popen(
            argv, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=stderr, pass_fds=pass_fds, start_new_session=True)
        if stderr is not subprocess.DEVNULL:
            stderr.close()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    @property
    def pid(self):
        return self.popen.pid

    def _read(self):
        for raw in self.popen.stdout:
            with self._changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def send(self, line):
        self.popen.stdin.write((line + "\n").encode("utf-8"))
        self.popen.stdin.flush()

    def wait_for_line(self, pattern, timeout, start=0):
        """The first line from index `start` on that matches the regular expression."""
        matcher = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for index in range(start, len(self.lines)):
                    if matcher.search(self.lines[index]):
                        return self.lines[index]
                remaining = deadline - time.monotonic()
                if remaining <= 0 or (self.popen.poll() is not None and not self._reader.is_alive()):
                    raise WaitTimeout(f"{self.name}: no line matching {pattern!r} within "
                                      f"{timeout} s; last lines: {self.lines[-15:]}; "
                                      f"{self.stderr_tail()}")
                self._changed.wait(min(remaining, 0.2))

    def stderr_tail(self, count=20):
        if not self.stderr_path or not os.path.exists(self.stderr_path):
            return ""
        with open(self.stderr_path, encoding="utf-8", errors="replace") as log:
            return "stderr: " + " | ".join(log.read().splitlines()[-count:])

    def wait_exit(self, timeout):
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"{self.name} (pid {self.pid}) still runs after {timeout} s")

    def stop(self, timeout=10):
        """Ends the process and its group: TERM first, KILL when it does not go in time."""
        if self.popen.poll() is None:
            self._signal_group(signal.SIGTERM)
            try:
                self.popen.wait(timeout)
            except subprocess.TimeoutExpired:
                self._signal_group(signal.SIGKILL)
                self.popen.wait(timeout)
        # Helpers of the process may outlive it for a moment; they belong to its group.
        self._signal_group(signal.SIGKILL)
        if self.popen.stdin:
            self.popen.stdin.close()
        self._reader.join(timeout)
        return self.popen.returncode

    def _signal_group(self, number):
        try:
            os.killpg(self.pid, number)
        except (ProcessLookupError, PermissionError):
            pass


def child_pids(pid, command):
    """The PIDs of the live children of the process whose command name is `command` (as
    /proc gives it: at most 15 characters)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as stat:
                text = stat.read()
        except OSError:
            continue  # gone in the meantime
        name = text[text.index("(") + 1:text.rindex(")")]
        state, parent = text[text.rindex(")") + 2:].split()[:2]
        if int(parent) == pid and name == command[:15] and state != "Z":
            found.append(int(entry))
    return found


def wait_until(condition, timeout, what, interval=0.1):
    """Polls `condition` until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"not within {timeout} s: {what} (last answer {value!r})")
        time.sleep(interval)
