"""What the client asks of the desktop beside its window, on Wayland: the tray icon, whose
entries act on the window, a page's notification and a page's link to the browser."""

from harness.notifications import NotificationService
from harness.processes import wait_until
from harness.programs import GAME_PATH, FakeBrowser
from harness.status_notifier import Bus, StatusNotifierWatcher, TrayItem
from harness.wayland import OUTPUT, WaylandClientCase

# A game server page of server s12, running one of the game host's PAGE_SCRIPTS if named.
GAME_PAGE = "/qvrn/game.php?is_client=1&domain=s12"
SCRIPT_PAGE = GAME_PAGE + "&script={}"


class DesktopServicesTest(WaylandClientCase):
    def setUp(self):
        self.browser = FakeBrowser(self.desktop, self.artifact(f"{self.id()}.xdg-open.jsonl"))

    def start_on(self, path):
        """Starts the client, which the login page sends on to the path."""
        self.host.forward_login(path)
        self.addCleanup(self.host.forward_login, None)
        client, window, mark = self.start_client(self.browser.env)
        self.host.wait_for(GAME_PATH, since=mark)
        return client, window, mark

    def test_a_tray_click_brings_the_hidden_window_back_and_its_entry_fills_the_screen(self):
        watcher = StatusNotifierWatcher(self.desktop)
        self.addCleanup(watcher.stop)
        bus = Bus(self.desktop)
        self.addCleanup(bus.close)
        client, window, mark = self.start_on(GAME_PAGE)
        registration = watcher.wait_for("registered")
        item = TrayItem(bus, registration["registered"], registration["path"])
        wait_until(lambda: window.has(maximized=True), 30, "the game page maximises the window")

        # Closed and answered with Esc, the window goes to the tray; a click brings it back.
        window.click_close_box()
        wait_until(lambda: len([w for w in self.desktop.windows() if w["pid"] == client.pid])
                   == 2, 15, "the close box is shown")
        self.desktop.press("escape")
        wait_until(lambda: not window.shown(), 10, "the window is hidden")
        item.provide_activation_token("tray-click-token")
        item.activate()
        wait_until(lambda: window.has(activated=True, maximized=True), 10,
                   "the window is back with the focus")

        item.choose("全屏模式")
        wait_until(lambda: window.has(fullscreen=True, width=OUTPUT[0], height=OUTPUT[1]), 10,
                   "the tray's full-screen entry fills the screen")
        self.assertIsNone(client.popen.poll())

    def test_page_notification_and_link_reach_the_desktop(self):
        service = NotificationService(self.desktop)
        self.addCleanup(service.stop)
        client, window, mark = self.start_on(SCRIPT_PAGE.format("notify"))
        [shown] = wait_until(service.notifications, 20, "the service is asked to notify")
        self.assertEqual((shown["app_name"], shown["summary"], shown["body"]),
                         ("Quorvane", "双线12服", "您的建筑已完成升级"))
        client.stop()

        client, window, mark = self.start_on(SCRIPT_PAGE.format("link"))
        wait_until(self.browser.launched, 20, "xdg-open is started")
        self.assertEqual(self.browser.launched(), [[self.host.url("/qvrn/news.php")]])
        self.assertEqual([r for r in self.host.requests(mark) if r["path"] == "/qvrn/news.php"],
                         [])
        self.assertIsNone(client.popen.poll())
