"""Game server pages that run one of the game host's PAGE_SCRIPTS in the client, and what
they report."""

from .case import BUILD, DesktopCase
from .processes import wait_until
from .programs import GAME_PATH
from .x11 import Window

# A game server page of server s12 that runs one of the game host's PAGE_SCRIPTS.
SCRIPT_PAGE = "/qvrn/game.php?is_client=1&domain=s12&script={}"


class ScriptPageCase(DesktopCase):
    def open_script_page(self, script, env_extra=None):
        """Starts the client, which the login page sends on to the page running the script;
        gives the client, its window and the host mark from before the start."""
        self.host.forward_login(SCRIPT_PAGE.format(script))
        self.addCleanup(self.host.forward_login, None)
        mark = self.host.mark()
        client = self.desktop.spawn("quorvane", [BUILD.client], env_extra=env_extra)
        self.addCleanup(client.stop)
        window = Window.of_process(self.desktop, client.pid)
        self.host.wait_for(GAME_PATH, since=mark)
        return client, window, mark

    def script_reports(self, mark, script, until=lambda report: True):
        """The reports of the page's script from the mark on, once one of them passes `until`."""
        def find():
            found = [r for r in self.host.reports(mark)
                     if r.get("page") == "scripts" and r.get("script") == script]
            return found if any(until(r) for r in found) else None
        return wait_until(find, 30, f"the page reports on its {script} script")

    def page_report(self, mark, script):
        return self.script_reports(mark, script)[0]
