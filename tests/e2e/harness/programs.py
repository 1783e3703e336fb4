"""The programs under test, as the end-to-end client build made them."""

import json
import os

from .processes import wait_until

LOGIN_PATH = "/qvrn/client/login.php"
GAME_PATH = "/qvrn/game.php"
# The client's identifier with the default maker's domain: its profile folder's name.
CLIENT_IDENTIFIER = "qvrn.velmora.example"
PROBE_IDENTIFIER = "probe.e2e"


class ClientBuild:
    def __init__(self, directory, port, weston_driver=None):
        self.directory = os.path.abspath(directory)
        self.port = port
        # The compositor module of the Wayland tests (tests/e2e/compositor), when built.
        self.weston_driver = weston_driver and os.path.abspath(weston_driver)
        self.client = os.path.join(self.directory, "client", "quorvane")
        self.probe = os.path.join(self.directory, "hostkit_probe")
        self.certificate = os.path.join(self.directory, "certificate", "localhost.pem")
        self.key = os.path.join(self.directory, "certificate", "localhost-key.pem")
        self.artifacts = os.path.join(self.directory, "e2e-artifacts")

    def profile_dir(self, desktop, identifier):
        return os.path.join(desktop.env["XDG_DATA_HOME"], identifier)


class Probe:
    """The backend probe (tests/e2e/probe): lines of reports out, commands in."""

    def __init__(self, desktop, build, start_url, env_extra=None):
        self.process = desktop.spawn("probe", [build.probe, start_url, PROBE_IDENTIFIER],
                                     env_extra=env_extra, stdin=True)

    def command(self, line, timeout=15):
        """Runs one command and gives its answer after "ok" (an error fails the test)."""
        mark = len(self.process.lines)
        name = line.split()[0]
        self.process.send(line)
        answer = self.process.wait_for_line(rf"^{name} (ok|error)", timeout, start=mark)
        if not answer.startswith(f"{name} ok"):
            raise AssertionError(f"probe command {line!r} answered {answer!r}")
        return answer[len(name) + 4:]

    def wait_for(self, pattern, timeout=30, start=0):
        return self.process.wait_for_line(pattern, timeout, start=start)

    def mark(self):
        return len(self.process.lines)

    def page_loads(self, since=0):
        return [line.split(" ", 2)[1:] for line in self.process.lines[since:]
                if line.startswith("page_load ")]


class FakeBrowser:
    """The fake xdg-open of tests/e2e/fakes, put first on a program's PATH by `env`, and the
    addresses it was asked to open, one list of arguments per start."""

    FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes")

    def __init__(self, desktop, log_path):
        self.log_path = log_path
        if os.path.exists(log_path):
            os.remove(log_path)
        self.env = {"PATH": f"{self.FAKES}:{desktop.env['PATH']}", "FAKE_XDG_OPEN_LOG": log_path}

    def launched(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as log:
            return [json.loads(line) for line in log]
