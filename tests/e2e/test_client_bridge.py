"""The client's command bridge on a real X display: its game server pages call commands by
the client's own access rules, a frame of another origin gets nothing through, and the page
with its bridge comes back when the engine's web process dies under it."""

import json
import os
import re
import signal
import time

from harness.bridge import BRIDGE_PAGE, TRANSPORTS, BridgeCase
from harness.case import BUILD
from harness.processes import child_pids, wait_until
from harness.programs import GAME_PATH
from harness.status_notifier import Bus, StatusNotifierWatcher, TrayItem
from harness.x11 import Window

WEB_PROCESS = "WebKitWebProcess"
REFRESH = "刷新"


class ClientBridgeTest(BridgeCase):
    version = "1.2.5"

    def start_program(self, path):
        # The client starts on the login page, which sends it on to the page.
        self.host.forward_login(path)
        self.addCleanup(self.host.forward_login, None)
        mark = self.host.mark()
        client = self.desktop.spawn("quorvane", [BUILD.client])
        Window.of_process(self.desktop, client.pid)
        self.host.wait_for(GAME_PATH, since=mark)
        return client

    def test_game_page_calls_over_either_transport(self):
        self.assert_calls_pass_by_the_rule_over_either_transport()

    def test_a_frame_of_another_origin_gets_nothing_through(self):
        self.assert_frame_of_another_origin_gets_nothing_through()

    def process_end_lines(self):
        with open(self.program.stderr_path, encoding="utf-8", errors="replace") as log:
            return [line for line in log.read().splitlines() if "web engine's process" in line]

    def kill_web_process(self):
        """Kills the client's web process by its PID; gives the line the client writes."""
        seen = len(self.process_end_lines())
        pids = wait_until(lambda: child_pids(self.program.pid, WEB_PROCESS), 10,
                          "the client has a web process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        return wait_until(lambda: self.process_end_lines()[seen:], 15,
                          "the client reports the end of its web process")[0]

    def greets_again(self, act):
        """Runs `act` and waits until the bridge page has loaded anew and called "greet"."""
        mark = self.host.mark()
        act()
        report = self.page_reports(self.host, mark, "bridge", lambda r: r["check"] == "greet")
        greet = next(r for r in report if r["check"] == "greet")
        self.assertEqual((greet["outcome"], json.loads(greet["answer"])), ("value", "abc"))

    def test_page_and_bridge_come_back_when_the_web_process_dies(self):
        watcher = StatusNotifierWatcher(self.desktop)
        self.addCleanup(watcher.stop)
        bus = Bus(self.desktop)
        self.addCleanup(bus.close)
        for transport, flags in TRANSPORTS:
            with self.subTest(transport=transport):
                registrations = watcher.mark()
                self.bridge_checks(flags)
                address = re.escape(self.host.url(BRIDGE_PAGE + flags))
                self.greets_again(lambda: self.assertRegex(
                    self.kill_web_process(), rf"\(it crashed or was killed\); loading {address} "
                    "again$"))
        # The tray's refresh and the reload keys act on the new page.
        registration = watcher.wait_for("registered", since=registrations)
        item = TrayItem(bus, registration["registered"], registration["path"])
        self.greets_again(lambda: item.choose(REFRESH))
        window = Window.of_process(self.desktop, self.program.pid)
        self.greets_again(lambda: window.press("ctrl+r"))
        # Two more quick restarts, and a page whose process keeps dying stays down.
        for _ in range(2):
            self.greets_again(self.kill_web_process)
        mark = self.host.mark()
        self.assertRegex(self.kill_web_process(), r"\(it crashed or was killed\); it was "
                         rf"restarted 3 times within 60 s, so {address} is not loaded again$")
        time.sleep(1)
        self.assertEqual(child_pids(self.program.pid, WEB_PROCESS), [])
        self.assertEqual([r for r in self.host.requests(mark) if r["path"] == GAME_PATH], [])

    def test_a_listener_goes_with_its_document(self):
        mark = self.host.mark()
        self.open_page("/qvrn/game.php?is_client=1&domain=s12&listen=1")
        report = self.page_reports(self.host, mark, "listen")[0]
        self.assertEqual(report["ran"], '["own listener"]')
