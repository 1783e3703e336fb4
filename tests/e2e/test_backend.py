"""The gtk desktop backend on a real X display, driven through the probe program.

The probe opens a window like the game window (600 x 430, hidden, not resizable, not
maximizable), centres and shows it at setup, and on game server pages makes it maximizable,
maximises it and makes it resizable, in that order, as the game's page-load hook does.
"""

import os
import re
import subprocess
import time

from harness.case import BUILD, DesktopCase
from harness.processes import WaitTimeout, wait_until
from harness.programs import GAME_PATH, LOGIN_PATH, Probe
from harness.x11 import Window

GAME_QUERY = "?is_client=1&domain=s12"
FILE_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness",
                           "file_source.py")


class BackendTest(DesktopCase):
    def start_probe(self, path=LOGIN_PATH, env_extra=None):
        url = self.host.url(path)
        probe = Probe(self.desktop, BUILD, url, env_extra=env_extra)
        self.addCleanup(probe.process.stop)
        probe.wait_for("^setup done")
        probe.wait_for(f"^page_load finished {re.escape(url)}$")
        return probe, Window.of_process(self.desktop, probe.process.pid)

    def navigate(self, probe, url):
        mark = probe.mark()
        probe.command(f'script location.href = "{url}"')
        probe.wait_for(f"^page_load finished {re.escape(url)}$", start=mark)
        return mark

    def test_window_is_made_from_its_settings(self):
        probe, window = self.start_probe()
        x, y, width, height = window.inner_geometry()
        self.assertEqual((width, height), (600, 430))
        self.assertEqual(window.title(), "Probe")
        # Not resizable: GTK fixes the size in the hints; not maximizable: the window
        # manager offers no maximize.
        self.assertEqual(window.size_hints(), ((600, 430), (600, 430)))
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", window.allowed_actions())
        self.assertIn("_NET_WM_ACTION_MINIMIZE", window.allowed_actions())
        self.assertIn("_NET_WM_ACTION_CLOSE", window.allowed_actions())
        # Centred at setup by the outer size, which openbox tells before the window is shown.
        ox, oy, outer_width, outer_height = window.outer_geometry()
        self.assertEqual((ox, oy), ((1920 - outer_width) // 2, (1080 - outer_height) // 2))
        self.assertEqual(probe.command("outer_size"), f"{outer_width} {outer_height}")
        self.assertEqual(probe.command("monitor").split()[1:], ["0", "0", "1920", "1080", "1"])
        self.assertEqual(probe.page_loads(), [["started", self.host.url(LOGIN_PATH)],
                                              ["finished", self.host.url(LOGIN_PATH)]])

    def test_game_page_steps_end_maximised(self):
        probe, window = self.start_probe()
        mark = self.navigate(probe, self.host.url(GAME_PATH + GAME_QUERY))
        probe.wait_for("^game_steps done", start=mark)
        wait_until(window.maximized, 10, "the window is maximised")
        x, y, width, height = window.inner_geometry()
        left, right, top, bottom = window.frame_extents()
        self.assertEqual((width + left + right, height + top + bottom), (1920, 1080))
        self.assertIn("_NET_WM_ACTION_MAXIMIZE_HORZ", window.allowed_actions())
        self.assertEqual(probe.command("is_maximizable"), "1")

    def test_failed_load_reports_the_error_page_at_the_failed_address(self):
        probe, window = self.start_probe()
        mark = probe.mark()
        # Nothing listens on this loopback port.
        failed = "https://localhost:47899/qvrn/client/login.php"
        probe.command(f'script location.href = "{failed}"')
        probe.wait_for(f"^page_load finished {re.escape(failed)}$", start=mark)
        # The failed navigation ends while the view still shows the page before it; WebKit's
        # own error page then loads as a page of the failed address.
        self.assertEqual(probe.page_loads(mark), [["finished", self.host.url(LOGIN_PATH)],
                                                  ["started", failed], ["finished", failed]])

    def test_navigation_to_the_bridge_scheme_keeps_the_page(self):
        probe, window = self.start_probe()
        # The bridge's own host, whose calls need a key, and a host that takes no calls.
        for address in ("ipc://localhost/greet", "IPC://other.example/x"):
            with self.subTest(address=address):
                host_mark, mark = self.host.mark(), probe.mark()
                # The timer reports only from the page it was set in.
                probe.command(f'script location.href = "{address}"; setTimeout(() => '
                              f'report({{ page: "login", kept: location.pathname }}), 1000)')
                report = self.host.wait_for("/report", since=host_mark,
                                            where=lambda r: "kept=" in r["query"])
                self.assertIn("kept=" + LOGIN_PATH.replace("/", "%2F"), report["query"])
                self.assertEqual(probe.page_loads(mark), [])

    def test_test_certificate_is_trusted_for_the_maker_host_only(self):
        probe, window = self.start_probe()
        # The same host and certificate by another name: the engine checks it as usual, and
        # the self-made certificate fails, so no request reaches the host.
        other_name = f"https://127.0.0.1:{BUILD.port}{LOGIN_PATH}"
        host_mark, mark = self.host.mark(), probe.mark()
        probe.command(f'script location.href = "{other_name}"')
        probe.wait_for(f"^page_load finished {re.escape(other_name)}$", start=mark)
        self.assertEqual(self.host.requests(host_mark), [])

    def test_maximize_is_undone_while_not_maximizable(self):
        probe, window = self.start_probe()
        # Resizable but not maximizable: openbox ignores the missing maximize function.
        probe.command("resizable 1")
        wait_until(lambda: window.size_hints()[1] is None, 10, "the size is no longer fixed")
        window.request_maximize()
        time.sleep(1.5)
        self.assertFalse(window.maximized())
        self.assertEqual(window.inner_geometry()[2:], (600, 430))
        # The same request succeeds once the window may be maximised.
        probe.command("maximizable 1")
        window.request_maximize()
        wait_until(window.maximized, 10, "the window is maximised")

    def test_maximize_of_fixed_size_window_waits_for_the_window_manager(self):
        probe, window = self.start_probe()
        probe.command("maximizable 1")
        probe.command("maximize")
        wait_until(window.maximized, 10, "the window is maximised")

    def test_position_is_kept_across_hide_and_show(self):
        probe, window = self.start_probe()
        probe.command("position 100 80")
        wait_until(lambda: window.outer_geometry()[:2] == (100, 80), 10, "the frame is at 100,80")
        probe.command("hide")
        wait_until(lambda: not window.is_viewable(), 10, "the window is hidden")
        self.assertEqual(probe.command("is_visible"), "0")
        probe.command("show")
        wait_until(window.is_viewable, 10, "the window is shown")
        wait_until(lambda: window.outer_geometry()[:2] == (100, 80), 10,
                   "the frame is back at 100,80")
        self.assertEqual(probe.command("is_visible"), "1")

    def test_window_queries_and_changes(self):
        probe, window = self.start_probe()
        title = "双线12服 - Probe - 小提示：1.F11键进入全屏"
        probe.command(f"set_title {title}")
        self.assertEqual(probe.command("title"), title)
        wait_until(lambda: window.title() == title, 10, "the X title changes")
        probe.command("fullscreen 1")
        self.assertEqual(probe.command("is_fullscreen"), "1")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in window.states(), 10, "full screen")
        self.assertEqual(window.inner_geometry(), (0, 0, 1920, 1080))
        probe.command("fullscreen 0")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in window.states(), 10, "windowed")
        self.assertEqual(probe.command("is_fullscreen"), "0")

    def test_reload_keys_reach_the_page_and_reload_it(self):
        probe, window = self.start_probe()
        for keys, key in (("ctrl+r", "r"), ("F5", "F5")):
            with self.subTest(keys=keys):
                host_mark, probe_mark = self.host.mark(), probe.mark()
                window.press(keys)
                self.host.wait_for("/report", since=host_mark,
                                   where=lambda r: f"key={key}&" in r["query"])
                self.host.wait_for(LOGIN_PATH, since=host_mark)
                probe.wait_for(f"^page_load finished {re.escape(self.host.url(LOGIN_PATH))}$",
                               start=probe_mark)

    def test_other_keys_do_not_reload(self):
        probe, window = self.start_probe()
        host_mark = self.host.mark()
        window.press("r")
        self.host.wait_for("/report", since=host_mark, where=lambda r: "key=r&" in r["query"])
        time.sleep(1)
        self.assertEqual([r for r in self.host.requests(host_mark) if r["path"] == LOGIN_PATH], [])

    def test_close_request_goes_to_the_hooks(self):
        probe, window = self.start_probe()
        probe.command("cancel_closes 1")
        mark = probe.mark()
        window.request_close()
        probe.wait_for("^notice close_requested", start=mark)
        time.sleep(0.5)
        self.assertTrue(window.is_viewable())
        probe.command("cancel_closes 0")
        mark = probe.mark()
        window.request_close()
        probe.wait_for("^notice destroyed", start=mark)
        self.assertEqual(probe.process.wait_exit(15), 0)

    def test_page_scripts_run_at_document_start_in_the_top_frame_only(self):
        host_mark = self.host.mark()
        probe, window = self.start_probe("/qvrn/framed.php")
        # The frame has loaded when the host served it.
        self.host.wait_for(LOGIN_PATH, since=host_mark)
        time.sleep(1)
        early = [r for r in self.host.reports(host_mark) if r.get("script") == "early"]
        # The window's dark theme reaches the page as its preferred colour scheme.
        self.assertEqual(early, [{"script": "early", "state": "loading", "top": "true",
                                  "dark": "true"}])
        # Frames give no page-load reports either.
        self.assertEqual(probe.page_loads(), [["started", self.host.url("/qvrn/framed.php")],
                                              ["finished", self.host.url("/qvrn/framed.php")]])

    def test_built_in_pages_are_served_with_their_types(self):
        probe, window = self.start_probe()
        host_mark = self.host.mark()
        self.navigate(probe, "hostkit://localhost/#" + self.host.url("/report"))
        report = self.host.wait_for("/report", since=host_mark,
                                    where=lambda r: "module=ran" in r["query"])
        fields = dict(part.split("=", 1) for part in report["query"].split("&"))
        # The module ran (text/javascript), the style sheet applied (text/css), and a path
        # that is not an asset answers 404.
        self.assertEqual(fields["color"], "rgb%281%2C+2%2C+3%29")
        self.assertEqual(fields["missing"], "404")
        self.assertEqual(report["origin"], "hostkit://localhost")

    def test_dropped_files_are_notices_and_never_open_in_the_page(self):
        probe, window = self.start_probe()
        dropped = os.path.join(self.desktop.home, "dropped file.txt")
        with open(dropped, "w") as file:
            file.write("not for the page\n")
        source = self.desktop.spawn("file_source", ["/usr/bin/python3", FILE_SOURCE, dropped])
        self.addCleanup(source.stop)
        source.wait_for_line("^ready", 15)
        time.sleep(0.5)
        path = re.escape(dropped)
        # Over the window and out again: entered, then left.
        mark = probe.mark()
        window.drag_from((60, 60), (300, 200), release=False)
        probe.wait_for(f"^notice file_drop enter {path}$", start=mark)
        probe.wait_for("^notice file_drop over$", start=mark)
        window.drag_from((300, 200), (-200, -200), release=True)
        probe.wait_for("^notice file_drop leave$", start=mark)
        # Dropped: reported with its path, and the page stays where it was.
        mark = probe.mark()
        window.drag_from((60, 60), (300, 200))
        probe.wait_for(f"^notice file_drop drop {path}$", start=mark)
        time.sleep(1.5)
        self.assertEqual(probe.page_loads(mark), [])
        self.assertNotIn("file_drop leave", probe.process.lines[mark:])

    def test_cookies_and_profile_live_in_the_profile_folder(self):
        probe, window = self.start_probe()
        profile = BUILD.profile_dir(self.desktop, "probe.e2e")
        wait_until(lambda: os.path.exists(os.path.join(profile, "data", "cookies.sqlite")), 10,
                   "the cookie database exists in the profile folder")
        self.assertTrue(os.path.isdir(os.path.join(profile, "cache")))

    def test_without_a_display_the_program_fails_to_start(self):
        done = subprocess.run([BUILD.probe, self.host.url(LOGIN_PATH), "probe.e2e"],
                              env=dict(self.desktop.env, DISPLAY=":65000"), capture_output=True,
                              timeout=30)
        self.assertEqual(done.returncode, 101)
        self.assertIn(b"cannot open a display", done.stderr)

    def test_message_box_asked_from_another_thread_is_answered_there(self):
        probe, window = self.start_probe()
        # Return takes the first button, Yes; Esc dismisses the box.
        for step, (answer_key, answer) in enumerate((("Return", "1"), ("Escape", "0"))):
            mark = probe.mark()
            probe.process.send("message_box 要继续吗?")
            box = Window.named(self.desktop, probe.process.pid, "Probe box")
            self.assertEqual(box.transient_for(), window.id, "the box belongs to the window")
            # While the asking thread waits, the loop still handles the window's events.
            self.desktop.run(["xdotool", "windowmove", window.id, "100", str(100 + 50 * step)])
            probe.wait_for("^notice moved ", start=mark)
            box.activate()
            self.desktop.run(["xdotool", "key", answer_key])
            self.assertEqual(probe.wait_for("^message_box ", start=mark),
                             f"message_box ok {answer}")


class ScaledBackendTest(DesktopCase):
    """With GDK_SCALE=2, sizes and positions are given in physical (screen) pixels."""

    scale = 2

    def test_geometry_is_physical(self):
        probe = Probe(self.desktop, BUILD, self.host.url(LOGIN_PATH))
        self.addCleanup(probe.process.stop)
        probe.wait_for("^setup done")
        window = Window.of_process(self.desktop, probe.process.pid)
        self.assertEqual(window.inner_geometry()[2:], (1200, 860))
        self.assertEqual(probe.command("monitor").split()[1:], ["0", "0", "1920", "1080", "2"])
        # GTK 3 keeps the frame in logical pixels, rounded up: an odd frame is off by one.
        outer = window.outer_geometry()
        width, height = (int(n) for n in probe.command("outer_size").split())
        self.assertLessEqual(abs(width - outer[2]), 1)
        self.assertLessEqual(abs(height - outer[3]), 1)
        probe.command("position 200 100")
        wait_until(lambda: window.outer_geometry()[:2] == (200, 100), 10, "the frame is at 200,100")
