"""The local HTTPS game host of tests/fixtures, run as a process, and its request log."""

import json
import os

from .processes import wait_until

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "..", "fixtures", "game_host.py")


class GameHost:
    def __init__(self, desktop, port, certificate, key):
        self.port = port
        self.origin = f"https://localhost:{port}"
        self.process = desktop.spawn("game_host", ["/usr/bin/python3", os.path.abspath(FIXTURE),
                                                   "--port", str(port), "--certificate",
                                                   certificate, "--key", key],
                                    stdin=True)
        self.process.wait_for_line(r'^\{"ready"', timeout=15)

    def forward_login(self, path):
        """Makes the login page redirect to the path (None: serve it again)."""
        mark = self.mark()
        self.process.send(f"forward {path or ''}".strip())
        self.process.wait_for_line(r'^\{"forward"', timeout=10, start=mark)

    def url(self, path):
        return self.origin + path

    def requests(self, since=0):
        """The requests logged so far (from the mark `since` on), as dictionaries."""
        records = []
        for line in self.process.lines[since:]:
            if line.startswith("{") and '"method"' in line:
                records.append(json.loads(line))
        return records

    def mark(self):
        """A mark for `requests` and `wait_for`: only requests after this moment count."""
        return len(self.process.lines)

    def wait_for(self, path, timeout=30, since=0, where=lambda request: True):
        """The first request for the path (after the mark) for which `where` holds."""
        def find():
            for request in self.requests(since):
                if request["path"] == path and where(request):
                    return request
            return None
        return wait_until(find, timeout, f"the game host is asked for {path}")

    def reports(self, since=0):
        """The query fields of every /report request, in order."""
        from urllib.parse import parse_qs
        return [{k: v[0] for k, v in parse_qs(r["query"]).items()}
                for r in self.requests(since) if r["path"] == "/report"]
