"""Web features of a game page that the client hands to the desktop: alert opens a native
message box, a Notification goes to the desktop's notification service, and a link to a new
window opens in the desktop's browser."""

import time

from harness.case import BUILD, DesktopCase
from harness.notifications import NotificationService
from harness.processes import wait_until
from harness.programs import GAME_PATH, FakeBrowser
from harness.x11 import Window

# A game server page of server s12 that runs one of the game host's PAGE_SCRIPTS.
SCRIPT_PAGE = "/qvrn/game.php?is_client=1&domain=s12&script={}"
# The message box of a page's alert carries the application's name.
BOX_TITLE = "Quorvane"


class PageScriptsTest(DesktopCase):
    def setUp(self):
        self.browser = FakeBrowser(self.desktop, self.artifact(f"{self.id()}.xdg-open.jsonl"))

    def open_script_page(self, script):
        """Starts the client, which the login page sends on to the page running the script;
        gives the client, its window and the host mark from before the start."""
        self.host.forward_login(SCRIPT_PAGE.format(script))
        self.addCleanup(self.host.forward_login, None)
        mark = self.host.mark()
        client = self.desktop.spawn("quorvane", [BUILD.client], env_extra=self.browser.env)
        self.addCleanup(client.stop)
        window = Window.of_process(self.desktop, client.pid)
        self.host.wait_for(GAME_PATH, since=mark)
        return client, window, mark

    def page_report(self, mark, script):
        def find():
            found = [r for r in self.host.reports(mark)
                     if r.get("page") == "scripts" and r.get("script") == script]
            return found[0] if found else None
        return wait_until(find, 30, f"the page reports on its {script} script")

    def boxes(self, client, window):
        found = self.desktop.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                  str(client.pid), "--name", f"^{BOX_TITLE}$"],
                                 check=False).split()
        return [box for box in found if box != window.id]

    def test_alert_opens_a_message_box_and_the_page_goes_on(self):
        client, window, mark = self.open_script_page("alert")
        [box] = wait_until(lambda: self.boxes(client, window), 20, "the alert's box is shown")
        # alert does not wait for the answer: the page's script went on under the open box.
        self.assertEqual(self.page_report(mark, "alert")["returned"], "1")
        self.assertEqual(Window(self.desktop, box).transient_for(), window.id)
        self.desktop.screenshot(self.artifact("alert-box.png"))
        # Return takes the box's only button; Esc is the window's own hot key on game pages.
        Window(self.desktop, box).press("Return")
        wait_until(lambda: not self.boxes(client, window), 10, "the box is dismissed")
        time.sleep(0.5)
        self.assertIsNone(client.popen.poll())
        self.assertTrue(window.is_viewable())

    def test_notification_reaches_the_desktop_service(self):
        service = NotificationService(self.desktop)
        self.addCleanup(service.stop)
        client, window, mark = self.open_script_page("notify")
        self.assertEqual(self.page_report(mark, "notify")["returned"], "1")
        [shown] = wait_until(service.notifications, 20, "the service is asked to notify")
        self.assertEqual((shown["app_name"], shown["summary"], shown["body"]),
                         ("Quorvane", "双线12服", "您的建筑已完成升级"))
        time.sleep(1)
        self.assertEqual(len(service.notifications()), 1, "one notification, shown once")
        self.assertIsNone(client.popen.poll())

    def test_new_window_link_opens_in_the_browser_and_the_page_stays(self):
        client, window, mark = self.open_script_page("link")
        report = self.page_report(mark, "link")
        self.assertEqual(report["at"], GAME_PATH)
        wait_until(self.browser.launched, 10, "xdg-open is started")
        self.assertEqual(self.browser.launched(), [[self.host.url("/qvrn/news.php")]])
        # Neither the page nor a new window of the web view loaded the link.
        self.assertEqual([r for r in self.host.requests(mark) if r["path"] == "/qvrn/news.php"],
                         [])
        self.assertEqual([r["path"] for r in self.host.requests(mark)
                          if r["path"] == GAME_PATH], [GAME_PATH])
        self.assertIsNone(client.popen.poll())
