/*
 * Tests the client's shortcut handler on window main of a headless game app. The fixture navigates
 * main to a game server page, which registers three chords, then a parameterized table sets the
 * window's maximizable, full-screen, visible and minimized flags, may make one desktop query fail,
 * taps a chord and checks full screen, visibility and focus. Further tests cover a held f11, alt+a
 * twice, released reports, and failures that abort the process, matched by the file and message
 * the stop prints.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "client_app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/hot_keys.hpp"
#include "page_load.hpp"

#include "case_names.hpp"

namespace {

namespace headless = hostkit::headless;
using test::chord;
using test::start_game_app;
using test::tap;

// Loading this page in a window registers the client's three chords, as SetUp checks.
constexpr std::string_view GAME_PAGE = "https://s1.game.test/play.php?is_client=1&domain=s1";

// Window "main" after the first game server page: shortcuts registered, window shown.
class ShortcutHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = start_game_app();
    headless::navigate("main", GAME_PAGE);
    // Without the three chords a tap would reach no handler.
    ASSERT_EQ(headless::registered_chords().size(), 3u);
    headless::WindowRecord& window = *headless::mutable_window("main");
    // Visible, unfocused and not maximized, so a case that shows and focuses the window is told
    // apart from one that leaves it alone.
    window.visible = true;
    window.focused = false;
    window.maximized = false;
  }

  std::optional<hostkit::AppRef> app_;
};

struct WindowState {
  bool maximizable = true;
  bool fullscreen = false;
  bool visible = true;
  bool minimized = false;
};

struct Outcome {
  bool fullscreen;
  bool visible;
  bool focused;
};

struct HandlerCase {
  const char* name;
  std::string_view chord;
  WindowState before;
  const char* failing;  // a query that fails, or nullptr
  Outcome after;
};

class ShortcutActionTest : public ShortcutHandlerTest,
                           public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(ShortcutActionTest, ActsOnWindowMain) {
  const HandlerCase& c = GetParam();
  headless::WindowRecord& window = *headless::mutable_window("main");
  window.maximizable = c.before.maximizable;
  window.fullscreen = c.before.fullscreen;
  window.visible = c.before.visible;
  window.minimized = c.before.minimized;
  // The named query then reports an error, so the case checks how the handler reads a failed
  // answer.
  if (c.failing != nullptr) headless::fail(c.failing);

  tap(c.chord);

  EXPECT_EQ(window.fullscreen, c.after.fullscreen);
  EXPECT_EQ(window.visible, c.after.visible);
  EXPECT_EQ(window.focused, c.after.focused);
}

// WINDOWED takes the struct's defaults: maximizable, visible, not full screen, not minimized.
constexpr WindowState WINDOWED{};
constexpr WindowState FULL_SCREEN{.fullscreen = true};
constexpr WindowState HIDDEN{.visible = false};

// A failed maximizable query counts as not maximizable, so f11 and escape do nothing; a failed
// full-screen query counts as windowed, so f11 sets full screen even when it was on; a failed
// visibility query counts as hidden, so alt+a shows and focuses.
INSTANTIATE_TEST_SUITE_P(
    Chords, ShortcutActionTest,
    ::testing::Values(
        HandlerCase{"f11_enters_full_screen", "f11", WINDOWED, nullptr, {true, true, false}},
        HandlerCase{"f11_leaves_full_screen", "f11", FULL_SCREEN, nullptr, {false, true, false}},
        HandlerCase{
            "escape_leaves_full_screen", "escape", FULL_SCREEN, nullptr, {false, true, false}},
        HandlerCase{"escape_when_windowed_changes_nothing",
                    "escape",
                    WINDOWED,
                    nullptr,
                    {false, true, false}},
        HandlerCase{"f11_needs_a_maximizable_window",
                    "f11",
                    {.maximizable = false},
                    nullptr,
                    {false, true, false}},
        HandlerCase{"escape_needs_a_maximizable_window",
                    "escape",
                    {.maximizable = false, .fullscreen = true},
                    nullptr,
                    {true, true, false}},
        HandlerCase{"failed_maximizable_query_disables_f11",
                    "f11",
                    WINDOWED,
                    "is_window_maximizable",
                    {false, true, false}},
        HandlerCase{"failed_maximizable_query_disables_escape",
                    "escape",
                    FULL_SCREEN,
                    "is_window_maximizable",
                    {true, true, false}},
        HandlerCase{"failed_full_screen_query_makes_f11_enter",
                    "f11",
                    WINDOWED,
                    "is_window_fullscreen",
                    {true, true, false}},
        HandlerCase{"failed_full_screen_query_keeps_full_screen_on",
                    "f11",
                    FULL_SCREEN,
                    "is_window_fullscreen",
                    {true, true, false}},
        HandlerCase{
            "alt_a_hides_a_visible_window", "alt+a", WINDOWED, nullptr, {false, false, false}},
        HandlerCase{"alt_a_hides_a_minimized_window",
                    "alt+a",
                    {.minimized = true},
                    nullptr,
                    {false, false, false}},
        HandlerCase{"alt_a_shows_and_focuses_a_hidden_window",
                    "alt+a",
                    HIDDEN,
                    nullptr,
                    {false, true, true}},
        HandlerCase{"failed_visibility_query_shows_and_focuses",
                    "alt+a",
                    WINDOWED,
                    "is_window_visible",
                    {false, true, true}},
        HandlerCase{"alt_a_ignores_a_failed_maximizable_query",
                    "alt+a",
                    WINDOWED,
                    "is_window_maximizable",
                    {false, false, false}},
        HandlerCase{
            "alt_a_leaves_full_screen_alone", "alt+a", FULL_SCREEN, nullptr, {true, false, false}}),
    test::CaseName());

TEST_F(ShortcutHandlerTest, F11TwiceTogglesBackAndHoldingItTogglesOnce) {
  const headless::WindowRecord& window = *headless::window("main");
  headless::press_chord(chord("f11"));
  headless::press_chord(chord("f11"));  // held: no key repeat
  EXPECT_TRUE(window.fullscreen);
  // Only after the release does the next tap count as a new press and toggle back.
  headless::release_chord(chord("f11"));
  tap("f11");
  EXPECT_FALSE(window.fullscreen);
}

TEST_F(ShortcutHandlerTest, AltATwiceHidesAndBringsBack) {
  const headless::WindowRecord& window = *headless::window("main");
  tap("alt+a");
  EXPECT_FALSE(window.visible);
  tap("alt+a");
  EXPECT_TRUE(window.visible);
  // Bringing the window back also focuses it.
  EXPECT_TRUE(window.focused);
}

TEST(ShortcutHandler, ReleasedReportsTouchNothing) {
  // No window "main" and every query failing: a pressed report would stop the program.
  hostkit::AppRef app = start_game_app(test::game_builder(), {"side"});
  for (const char* operation :
       {"is_window_maximizable", "is_window_fullscreen", "is_window_visible", "show_window"}) {
    headless::fail(operation);
  }
  for (std::string_view text : {"f11", "escape", "alt+a"}) {
    // Calls the handler directly with the released phase, outside the hot-key plugin.
    quorvane::handle_shortcut(app, chord(text), hostkit::KeyPhase::released);
  }
  // The side window stays hidden, so nothing was shown.
  EXPECT_FALSE(headless::window("side")->visible);
}

// ----- fatal stops: the handler is engine-called, so they end the process at once ---------

struct FatalCase {
  const char* name;
  std::string_view chord;
  WindowState before;
  const char* failing;
};

class ShortcutFatalTest : public ShortcutHandlerTest,
                          public ::testing::WithParamInterface<FatalCase> {};

TEST_P(ShortcutFatalTest, EndsTheProcessAtOnce) {
  const FatalCase& c = GetParam();
  headless::WindowRecord& window = *headless::mutable_window("main");
  // These flags pick the branch that reaches the failing call, for example HIDDEN so alt+a gets to
  // show_window and focus_window.
  window.fullscreen = c.before.fullscreen;
  window.visible = c.before.visible;
  // The block must die by SIGABRT printing the source location and the injected text; reaching
  // std::_Exit(0) means no stop happened and fails the match.
  EXPECT_EXIT(
      {
        headless::fail(c.failing, "injected failure");
        tap(c.chord);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGABRT),
      "stopped at client/src/page_load\\.cpp:[0-9]+:[0-9]+:\n.*injected failure");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ShortcutFatalTest,
    ::testing::Values(FatalCase{"f11_full_screen", "f11", WINDOWED, "set_window_fullscreen"},
                      FatalCase{"escape_full_screen", "escape", FULL_SCREEN,
                                "set_window_fullscreen"},
                      FatalCase{"alt_a_hide", "alt+a", WINDOWED, "hide_window"},
                      FatalCase{"alt_a_show", "alt+a", HIDDEN, "show_window"},
                      FatalCase{"alt_a_focus", "alt+a", HIDDEN, "focus_window"}),
    test::CaseName());

TEST(ShortcutHandler, MissingMainWindowEndsTheProcessAtOnce) {
  // The page-load hook acts on the window that reports, whatever its label.
  start_game_app(test::game_builder(), {"side"});
  // Only side reports the page load, so the chords are registered and f11 reaches the handler,
  // which then cannot find main.
  headless::navigate("side", GAME_PAGE);
  EXPECT_EXIT(
      {
        tap("f11");
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGABRT),
      "stopped at client/src/main_window\\.cpp:[0-9]+:[0-9]+:\nwindow main not found");
}

}  // namespace
