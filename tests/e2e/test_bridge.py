"""The command bridge's transports in the gtk backend, driven through the probe program.

Pages call native commands over the HTTP-style transport (fetch from the ipc scheme) or,
where their content-security policy forbids that fetch, over posted messages. The probe
grants window "main" plugin:app|version from built-in pages and from pages of the game
host's origin, and answers "greet" (and "later", a second late).
"""

import re

from harness.bridge import TRANSPORTS, BridgeCase
from harness.case import BUILD
from harness.programs import Probe


class BridgeTest(BridgeCase):
    version = "1.0.0"

    def start_program(self, path):
        url = self.host.url(path)
        self.probe = Probe(self.desktop, BUILD, url)
        self.probe.wait_for(f"^page_load finished {re.escape(url)}$")
        return self.probe.process

    def test_calls_from_the_game_host_over_either_transport(self):
        self.assert_calls_pass_by_the_rule_over_either_transport()

    def test_a_frame_of_another_origin_gets_nothing_through(self):
        self.assert_frame_of_another_origin_gets_nothing_through()

    def test_built_in_pages_call_as_local_content(self):
        self.open_page("/qvrn/game.php")
        for page in ("/bridge.html", "/bridge-posted.html"):
            with self.subTest(page=page):
                mark = self.host.mark()
                self.probe.command(f'script location.href = "hostkit://localhost{page}#'
                              f'{self.host.url("/report")}"')
                reports = self.page_reports(self.host, mark, page, lambda r: "check" in r, 2)
                answers = {r["check"]: r.get("value", r.get("error")) for r in reports
                           if "check" in r}
                self.assertEqual(answers, {"granted": "1.0.0", "greet": "abc"})
                # The page that may not fetch from the ipc scheme tried once, then posted.
                blocked = [r["blocked"] for r in reports if "blocked" in r]
                self.assertEqual(blocked, [] if page == "/bridge.html"
                                 else ["ipc://localhost/plugin%3Aapp%7Cversion"])

    def test_an_answer_after_the_page_has_gone_settles_nothing(self):
        for transport, flags in TRANSPORTS:
            with self.subTest(transport=transport):
                mark = self.host.mark()
                self.open_page("/qvrn/bridge_later.php?" + flags.lstrip("&"))
                report = self.page_reports(self.host, mark, "later")[0]
                self.assertEqual(report["ran"], "[]")

    def test_a_hostile_page_costs_nothing_for_what_it_is_refused(self):
        for transport, flags in TRANSPORTS:
            with self.subTest(transport=transport):
                self.open_page("/qvrn/game.php")
                mark = self.other_host.mark()
                self.probe.command(f'script location.href = '
                                   f'"{self.other_host.url("/qvrn/bridge_hostile.php?" + flags[1:])}"')
                report = self.page_reports(self.other_host, mark, "hostile")[0]
                order = report.pop("order").split()
                refusal = "error Command plugin:app|version not allowed by ACL"
                self.assertEqual(report, {"page": "hostile", "small": 'value "small"',
                                          "objects": refusal, "numbers": refusal,
                                          "large": 'value "large"', "after": 'value "after"'})
                # The large call is decoded while the loop answers the small one after it.
                self.assertLess(order.index("after"), order.index("large"), order)

    def test_a_call_that_cannot_be_sent_fails_alone(self):
        mark = self.host.mark()
        self.open_page("/qvrn/bridge_unsendable.php")
        report = self.page_reports(self.host, mark, "unsendable")[0]
        self.assertRegex(report["surrogate"], r"^error the command key .* is no valid Unicode text$")
        # The bytes still go by fetch, and reach the command, which wants a name.
        self.assertNotIn("binary payloads", report["bytes"])
        self.assertTrue(report["bytes"].startswith("error "), report["bytes"])
        self.assertEqual(report["fetches"], "1")

    def test_a_burst_of_calls_is_answered_once_each(self):
        for transport, flags in TRANSPORTS:
            with self.subTest(transport=transport):
                mark = self.host.mark()
                self.open_page("/qvrn/bridge_burst.php?" + flags[1:])
                report = self.page_reports(self.host, mark, "burst")[0]
                self.assertEqual(report, {"page": "burst", "right": "10000", "settling": "10000",
                                          "stray": "0"})
