// The game menu's actions and the tray icon's pointer handler.
#include "tray.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.hpp"
#include "client_app.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit/launch.hpp"
#include "hostkit/message_box.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/launches.hpp"
#include "hostkit_headless/message_boxes.hpp"
#include "hostkit_headless/tray.hpp"
#include "stderr_capture.hpp"

namespace {

namespace headless = hostkit::headless;
using hostkit::ButtonPhase;
using hostkit::PointerButton;
using hostkit::TrayClick;

// A std::string copy so the expected addresses can be built with +.
const std::string HOST = quorvane::build::MAKER_HOST;

// Fixture that starts the full client with its tray. MUTED is cleared because it outlives each
// test.
struct ClientTray : ::testing::Test {
  void SetUp() override {
    headless::reset();
    quorvane::MUTED = false;
    app = test::start_client();
    // Every test here chooses tray entries, so the test stops early if setup did not create the
    // tray.
    ASSERT_TRUE(headless::tray("tray").has_value());
  }

  // Static so the lambdas in fatal-stop checks can call it without the fixture.
  static void choose(std::string_view id) { ASSERT_TRUE(headless::choose_menu_entry("tray", id)); }

  std::optional<hostkit::AppRef> app;
};

// A client whose window is not labelled `main`; the tray is made without the setup hook.
hostkit::AppRef start_without_main() {
  // Renames the only window to other and installs create_tray directly as the setup hook. The tray
  // then exists while every lookup of main fails.
  hostkit::BuiltInContext context = quorvane::build_context();
  context.settings.windows[0].label = "other";
  hostkit::AppBuilder builder =
      hostkit::set_setup_hook(hostkit::new_app_builder(), quorvane::create_tray);
  return test::start(std::move(builder), std::move(context));
}

// Each site entry launches the browser opener with one argument, the address. official_website
// opens the base address plus /qvrn/, and contact_us opens /service/.
TEST_F(ClientTray, SiteEntriesOpenTheirAddressesInTheBrowser) {
  choose("official_website");
  choose("contact_us");
  EXPECT_EQ(headless::launched_programs(),
            (std::vector<headless::LaunchedProgram>{
                {std::string(hostkit::BROWSER_OPENER), {"https://" + HOST + "/qvrn/"}},
                {std::string(hostkit::BROWSER_OPENER), {"https://" + HOST + "/service/"}}}));
  // SERVICE_URL is the same address that contact_us opened.
  EXPECT_EQ(quorvane::SERVICE_URL, "https://" + HOST + "/service/");
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
}

// When the browser opener cannot be started, both site entries end in a fatal stop whose message
// names xdg-open and the engine's error.
TEST_F(ClientTray, ABrowserThatCannotStartIsAFatalStop) {
  for (const char* id : {"official_website", "contact_us"}) {
    SCOPED_TRACE(id);
    // SetUp runs again so each id gets a fresh desktop and client. The failure is injected only
    // after the client has started.
    SetUp();
    headless::fail("launch_program", "not found");
    test::expect_fatal_stop([&] { choose(id); },
                            {"client/src/tray.cpp", "cannot start xdg-open: not found"});
  }
}

// site_base_url removes every occurrence of client/login.php, not just a suffix. In the second
// case all three occurrences go, leaving a double slash and an empty query value. A start URL
// without the path comes back unchanged.
TEST(SiteBaseUrl, RemovesEveryOccurrenceOfTheLoginPage) {
  struct Case {
    const char* start;
    const char* expected;
  };
  const Case cases[] = {
      {"https://game.example/qvrn/client/login.php", "https://game.example/qvrn/"},
      {"https://game.example/client/login.php/x/client/login.php?a=client/login.php",
       "https://game.example//x/?a="},
      {"https://game.example/qvrn/index.php", "https://game.example/qvrn/index.php"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    headless::reset();
    hostkit::BuiltInContext context = quorvane::build_context();
    context.settings.windows[0].start_url = hostkit::ExternalUrl{*hostkit::parse_url(c.start)};
    // No setup hook is needed, since site_base_url only reads the started app's window table.
    auto app = test::start(hostkit::new_app_builder(), std::move(context));
    EXPECT_EQ(quorvane::site_base_url(app), c.expected);
  }
}

// With no windows configured, asking for the site base address is a fatal stop, and nothing is
// launched.
TEST(SiteBaseUrl, AnEmptyWindowTableIsAFatalStop) {
  headless::reset();
  hostkit::BuiltInContext context = quorvane::build_context();
  context.settings.windows.clear();
  hostkit::AppBuilder builder =
      hostkit::set_setup_hook(hostkit::new_app_builder(), quorvane::create_tray);
  auto app = test::start(std::move(builder), std::move(context));
  // The choice is made inside the fatal-stop check because it is what stops the loop.
  test::expect_fatal_stop([] { headless::choose_menu_entry("tray", "official_website"); },
                          {"client/src/tray.cpp", "the window table is empty"});
  EXPECT_TRUE(headless::launched_programs().empty());
}

// Full screen is requested only when the window reports itself maximizable, and this entry only
// ever turns full screen on.
TEST_F(ClientTray, FullScreenOnlyTurnsOnAndOnlyWhenMaximizable) {
  choose("full_screen");  // the login page: not maximizable yet
  EXPECT_FALSE(headless::window("main")->fullscreen);

  // Changes the recorded window state directly, as if the window had become maximizable.
  headless::mutable_window("main")->maximizable = true;
  choose("full_screen");
  EXPECT_TRUE(headless::window("main")->fullscreen);
  choose("full_screen");  // never turns it off
  EXPECT_TRUE(headless::window("main")->fullscreen);
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
}

// A failed maximizable query counts as not maximizable and is ignored. A failed full-screen
// request is a fatal stop.
TEST_F(ClientTray, FullScreenIgnoresAFailedQueryButNotAFailedRequest) {
  headless::mutable_window("main")->maximizable = true;
  headless::fail("is_window_maximizable");
  choose("full_screen");
  EXPECT_FALSE(headless::window("main")->fullscreen);
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());

  // The query failure is cleared so that the request is actually reached.
  headless::clear_failure("is_window_maximizable");
  headless::fail("set_window_fullscreen", "cannot deliver");
  test::expect_fatal_stop([] { choose("full_screen"); }, {"cannot deliver"});
}

// refresh runs the page script window.location.reload();, whose text is 25 bytes. A script that
// cannot be queued is a fatal stop.
TEST_F(ClientTray, RefreshRunsTheReloadScript) {
  choose("refresh");
  EXPECT_EQ(headless::window("main")->view.scripts_run,
            std::vector<std::string>{"window.location.reload();"});
  EXPECT_EQ(quorvane::RELOAD_SCRIPT.size(), 25u);

  headless::fail("run_page_script", "cannot queue");
  test::expect_fatal_stop([] { choose("refresh"); }, {"cannot queue"});
}

// The entries that act on main stop with "window main not found" from main_window.cpp when no
// window carries that label.
TEST(ClientTrayWithoutMain, EntriesThatNeedTheWindowStop) {
  for (const char* id : {"full_screen", "mute", "refresh"}) {
    SCOPED_TRACE(id);
    headless::reset();
    auto app = start_without_main();
    test::expect_fatal_stop([&] { headless::choose_menu_entry("tray", id); },
                            {"client/src/main_window.cpp", "window main not found"});
  }
}

// Unlike those menu entries, the pointer handler does nothing when main is missing.
TEST(ClientTrayWithoutMain, APointerClickDoesNothing) {
  headless::reset();
  auto app = start_without_main();
  headless::click_tray("tray", PointerButton::left);
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
  EXPECT_FALSE(headless::window("other")->visible);
}

// Quit requests exit status 0 without showing any box, even while the window is hidden. The tray
// is removed only by the exit clean-up.
TEST_F(ClientTray, QuitExitsWithZeroWithoutAQuestion) {
  ASSERT_TRUE(hostkit::hide_window(*hostkit::find_window(*app, "main")));
  choose("quit");
  EXPECT_EQ(headless::requested_exit(), 0);
  EXPECT_TRUE(headless::shown_message_boxes().empty());

  // Runs the clean-up an exit would run, after which the tray icon is marked removed.
  headless::clean_up_at_exit(*app);
  EXPECT_TRUE(headless::tray("tray")->removed);
}

// The whole program ends with 0 and no close confirmation is raised.
void run_and_quit_from_the_tray() {
  // A full client run with two additions: a close-request hook that would show a box, and a probe
  // plugin that reports on exit how many boxes were shown. Quitting must therefore end the run
  // without a close request reaching the hook.
  hostkit::AppBuilder builder = test::client_builder();
  builder = hostkit::add_window_event_hook(
      std::move(builder), [](const hostkit::AppWindow&, const hostkit::WindowNotice& notice) {
        if (std::holds_alternative<hostkit::CloseRequested>(notice)) {
          (void)hostkit::show_message_box_blocking(hostkit::MessageBoxRequest{.message = "close?"});
        }
      });
  builder = hostkit::add_plugin(
      std::move(builder),
      hostkit::AppPlugin{.name = "probe", .on_exit = [](const auto&) {
                           hostkit::write_stderr(fmt::format(
                               "boxes shown: {}\n", headless::shown_message_boxes().size()));
                         }});
  // Runs once the loop is idle: hides main, then chooses quit from inside the running loop.
  headless::when_idle([] {
    headless::mutable_window("main")->visible = false;
    headless::choose_menu_entry("tray", "quit");
  });
  (void)hostkit::run_app(std::move(builder), quorvane::build_context());
}

// In the death-test child, the whole run must exit with 0 and print "boxes shown: 0".
TEST(ClientTrayQuit, EndsTheProcessWithZero) {
  headless::reset();
  headless::set_user_data_dir(::testing::TempDir());
  EXPECT_EXIT(std::exit(hostkit::run_program(run_and_quit_from_the_tray)),
              ::testing::ExitedWithCode(0), "boxes shown: 0");
}

// Ids are matched exactly. Different case, a trailing space, a trailing newline, a hyphen and an
// empty id all do nothing.
TEST_F(ClientTray, AnUnknownIdDoesNothing) {
  for (const char* id : {"", "Mute", "mute ", "quit\n", "official-website"}) {
    quorvane::handle_tray_menu_event(*app, hostkit::MenuClick{id});
  }
  // The handler was called directly, so pump lets any work it queued run before the checks.
  headless::pump();
  EXPECT_TRUE(headless::launched_programs().empty());
  EXPECT_TRUE(headless::window("main")->view.scripts_run.empty());
  EXPECT_FALSE(headless::window("main")->view.muted);
  EXPECT_FALSE(quorvane::MUTED);
  EXPECT_FALSE(headless::requested_exit().has_value());
  EXPECT_TRUE(headless::shown_message_boxes().empty());
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
}

// Only a left-button release shows and focuses main. A right press opens the menu once, and no
// other event reacts.
TEST_F(ClientTray, OnlyALeftReleaseBringsTheWindowBack) {
  const hostkit::TrayPointerEvent ignored[] = {
      TrayClick{PointerButton::left, ButtonPhase::down},
      TrayClick{PointerButton::right, ButtonPhase::down},
      TrayClick{PointerButton::right, ButtonPhase::up},
      TrayClick{PointerButton::middle, ButtonPhase::down},
      TrayClick{PointerButton::middle, ButtonPhase::up},
      hostkit::TrayEnter{},
      hostkit::TrayMove{},
      hostkit::TrayLeave{},
  };
  ASSERT_TRUE(hostkit::hide_window(*hostkit::find_window(*app, "main")));
  for (const auto& event : ignored) headless::send_tray_pointer("tray", event);
  EXPECT_FALSE(headless::window("main")->visible);
  EXPECT_FALSE(headless::window("main")->focused);
  EXPECT_EQ(headless::tray("tray")->menu_openings, 1);  // the right press opened the menu

  headless::send_tray_pointer("tray", TrayClick{PointerButton::left, ButtonPhase::up});
  EXPECT_TRUE(headless::window("main")->visible);
  EXPECT_TRUE(headless::window("main")->focused);
  EXPECT_EQ(headless::tray("tray")->menu_openings, 1);  // a left click never opens it
}

// When show_window fails, focusing is still tried and the loop keeps running.
TEST_F(ClientTray, ShowingAndFocusingAreBestEffort) {
  ASSERT_TRUE(hostkit::hide_window(*hostkit::find_window(*app, "main")));
  headless::fail("show_window");
  headless::click_tray("tray", PointerButton::left);
  EXPECT_FALSE(headless::window("main")->visible);
  EXPECT_TRUE(headless::window("main")->focused);  // focusing was still tried
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
}

}  // namespace
