"""Web features of a game page that the client hands to the desktop: alert opens a native
message box, a Notification goes to the desktop's notification service, and a link to a new
window opens in the desktop's browser."""

import time

from harness.notifications import NotificationService
from harness.processes import wait_until
from harness.programs import GAME_PATH, FakeBrowser
from harness.script_page import ScriptPageCase
from harness.x11 import Window

# The message box of a page's alert carries the application's name.
BOX_TITLE = "Quorvane"


class PageScriptsTest(ScriptPageCase):
    def setUp(self):
        self.browser = FakeBrowser(self.desktop, self.artifact(f"{self.id()}.xdg-open.jsonl"))

    def open_script_page(self, script):
        return super().open_script_page(script, env_extra=self.browser.env)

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
