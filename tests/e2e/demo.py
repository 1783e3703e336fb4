#!/usr/bin/python3
"""Shows the client against the demo game host of tests/fixtures, on loopback.

On a desktop ($DISPLAY set) the client opens there and the host runs until the client ends.
Without one, a private virtual desktop is made, the client runs for a while, follows the
login page's link to a game server page, and screenshots of both pages are written.

    demo.py --client BUILD/client/quorvane --port 47814 --certificate C --key K
            [--seconds 20] [--screenshots DIR]
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.desktop import Desktop  # noqa: E402
from harness.game_host import FIXTURE, GameHost  # noqa: E402
from harness.processes import Process, WaitTimeout  # noqa: E402
from harness.programs import GAME_PATH, LOGIN_PATH  # noqa: E402
from harness.x11 import Window  # noqa: E402


def on_this_desktop(arguments):
    host = Process("game_host", ["/usr/bin/python3", os.path.abspath(FIXTURE), "--port",
                                 str(arguments.port), "--certificate", arguments.certificate,
                                 "--key", arguments.key])
    try:
        host.wait_for_line(r'^\{"ready"', timeout=15)
        print(f"demo: game host at https://localhost:{arguments.port}{LOGIN_PATH}")
        client = Process("quorvane", [arguments.client], env=dict(os.environ))
        try:
            client.popen.wait()
        except KeyboardInterrupt:
            pass
        finally:
            client.stop()
    finally:
        host.stop()


def on_a_virtual_desktop(arguments):
    os.makedirs(arguments.screenshots, exist_ok=True)
    with Desktop(os.path.join(arguments.screenshots, "logs")) as desktop:
        host = GameHost(desktop, arguments.port, arguments.certificate, arguments.key)
        client = desktop.spawn("quorvane", [arguments.client])
        window = Window.of_process(desktop, client.pid)
        host.wait_for(LOGIN_PATH)
        time.sleep(2)
        login = desktop.screenshot(os.path.join(arguments.screenshots, "login.png"))
        print(f"demo: login page shown, screenshot {login}")
        x, y, width, height = window.inner_geometry()
        mark = host.mark()
        window.click(width // 2, height // 2 + 58)  # the login page's link to server 12
        try:
            host.wait_for(GAME_PATH, since=mark, timeout=15)
            time.sleep(4)  # the game page's pause, then the window is maximised
            game = desktop.screenshot(os.path.join(arguments.screenshots, "game.png"))
            print(f"demo: game server page shown, screenshot {game}")
        except WaitTimeout as error:
            print(f"demo: the game server page did not load: {error}")
        time.sleep(max(0, arguments.seconds - 8))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--certificate", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--screenshots", default="demo-screenshots")
    arguments = parser.parse_args()
    if os.environ.get("DISPLAY"):
        on_this_desktop(arguments)
    else:
        on_a_virtual_desktop(arguments)


if __name__ == "__main__":
    main()
