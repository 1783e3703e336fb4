"""The base of test cases that run the client program itself against the local game host."""

from .case import BUILD, DesktopCase
from .processes import wait_until
from .programs import GAME_PATH, LOGIN_PATH
from .x11 import Window

# The window title on the game server page of server s12.
GAME_TITLE = ("双线12服 - Quorvane - Velmora游戏   |   "
              "小提示：1.F11键进入全屏/Esc键取消全屏. 2.Alt + A 为老板键. 3.按Ctrl+R键刷新游戏.")


class ClientCase(DesktopCase):
    def start_client(self):
        """Starts the client; gives it, its window and the host mark from before the start."""
        mark = self.host.mark()
        client = self.desktop.spawn("quorvane", [BUILD.client])
        self.addCleanup(client.stop)
        window = Window.of_process(self.desktop, client.pid)
        self.host.wait_for(LOGIN_PATH, since=mark)
        return client, window, mark

    def navigate_to_game(self, window):
        """Follows the login page's link to the game server page of server s12."""
        mark = self.host.mark()
        x, y, width, height = window.inner_geometry()
        # The link is the button in the middle of the login panel.
        window.click(width // 2, height // 2 + 58)
        return self.host.wait_for(GAME_PATH, since=mark)

    def open_game_page(self, window):
        """The game server page, once its first load has retitled the window (and so
        registered the system-wide shortcuts) and maximised it."""
        self.navigate_to_game(window)
        wait_until(lambda: window.title() == GAME_TITLE, 30, "the game page's title is set")
        wait_until(window.maximized, 30, "the window is maximised")

    def stderr_text(self, process):
        with open(process.stderr_path, encoding="utf-8", errors="replace") as log:
            return log.read()
