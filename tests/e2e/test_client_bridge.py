"""The client's command bridge on a real X display: its game server pages call commands by
the client's own access rules, and a frame of another origin gets nothing through."""

from harness.bridge import BridgeCase
from harness.case import BUILD
from harness.programs import GAME_PATH
from harness.x11 import Window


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
