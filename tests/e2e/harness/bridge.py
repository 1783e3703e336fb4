"""Game host pages that call native commands, and the checks of what they report, shared by
the tests of the bridge through the probe and through the client."""

import json
import socket

from .case import BUILD, DesktopCase
from .game_host import GameHost
from .processes import wait_until

# A game server page that calls commands (tests/fixtures/game_host.py).
BRIDGE_PAGE = "/qvrn/game.php?is_client=1&domain=s12&bridge=1"
# Page flags: none, so the page fetches from the ipc scheme; or a policy that forbids it.
TRANSPORTS = (("fetch", ""), ("posted", "&csp=1"))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class BridgeCase(DesktopCase):
    """Subclasses start their program on a page of the game host with start_program(path),
    which gives its process, and name the version that plugin:app|version answers."""

    version = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Another origin of the same host name, whose certificate the engine trusts too.
        cls.other_host = GameHost(cls.desktop, free_port(), BUILD.certificate, BUILD.key)

    def open_page(self, path):
        """Shows the page in a new run of the program; the run before it, if any, ends."""
        if getattr(self, "program", None):
            self.program.stop()
        self.program = self.start_program(path)
        self.addCleanup(self.program.stop)

    def start_program(self, path):
        raise NotImplementedError

    def page_reports(self, host, mark, page, until=lambda report: True, count=1):
        """The reports of the page once `count` of them match `until`."""
        def done():
            reports = [r for r in host.reports(mark) if r.get("page") == page]
            return reports if len([r for r in reports if until(r)]) >= count else None
        return wait_until(done, 30, f"the {page} page reports")

    def bridge_checks(self, flags):
        mark = self.host.mark()
        self.open_page(BRIDGE_PAGE + flags)
        reports = self.page_reports(self.host, mark, "bridge", lambda r: r["check"] == "done")
        return {r["check"]: r for r in reports}

    def assert_calls_pass_by_the_rule_over_either_transport(self):
        for transport, flags in TRANSPORTS:
            with self.subTest(transport=transport):
                checks = self.bridge_checks(flags)
                answers = {name: (checks[name]["outcome"], json.loads(checks[name]["answer"]))
                           for name in ("granted", "refused", "greet")}
                self.assertEqual(answers, {
                    "granted": ("value", self.version),
                    "refused": ("error", "Command plugin:window|close not allowed by ACL"),
                    "greet": ("value", "abc")})
                # A call with another invoke key settles nothing; over fetch, its request
                # still ends.
                self.assertEqual(checks["dropped"]["outcome"], "pending")
                # The handler of posted calls is out of the page's reach.
                self.assertEqual(checks["done"]["handler"], "undefined")
                fetches = [(checks[name]["answered"], checks[name]["refused"])
                           for name in ("granted", "refused", "greet", "dropped")]
                if transport == "fetch":
                    self.assertEqual(fetches, [("1", "0")] * 4)
                else:
                    # The engine refuses the first fetch; from then on the page posts.
                    self.assertEqual(fetches, [("0", "1")] + [("0", "0")] * 3)

    def assert_frame_of_another_origin_gets_nothing_through(self):
        mark, frame_mark = self.host.mark(), self.other_host.mark()
        self.open_page(BRIDGE_PAGE + "&frame=" + self.other_host.origin)
        # The framing page hands the frame its invoke key when it is done.
        frame = self.page_reports(self.other_host, frame_mark, "frame")[0]
        self.assertEqual(frame["api"], "undefined")
        # The posted-call handler lives in the isolated world of the top frame only, and
        # the top document is out of the frame's reach.
        self.assertEqual(frame["handler"], "undefined")
        self.assertEqual(frame["top_document"], "SecurityError")
        # Over fetch the frame is judged by its own origin: refused where the framing page is
        # granted, and answered where any holder of the key is.
        self.assertEqual(frame["granted"], '400 application/json '
                                           '"Command plugin:app|version not allowed by ACL"')
        self.assertEqual(frame["greet"], '200 application/json "frame"')
        top = {r["check"]: r for r in self.host.reports(mark) if r.get("page") == "bridge"}
        self.assertEqual(json.loads(top["granted"]["answer"]), self.version)
