/*
 * Tests the client's page-load hook against the headless desktop. A page counts as a game page
 * when its raw query holds the case-sensitive marker text, even inside a longer key. It does not
 * count when the marker only appears after percent-decoding or only in the fragment. Every load
 * report of a game page sleeps one second and maximises the window. Only the first game page's
 * report sets the title from the domain value and registers the shortcuts, and a shared page-setup
 * flag records that this is done. Other pages get a script that blocks the context menu. Failing
 * window steps end the process with SIGABRT.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "client_app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/hot_keys.hpp"
#include "page_load.hpp"

#include "case_names.hpp"

namespace {

namespace headless = hostkit::headless;
using namespace std::chrono_literals;
using test::chord;
using test::start_game_app;

// Has no query, so it can never count as a game page.
constexpr std::string_view LOGIN_PAGE = "https://game.test/qvrn/client/login.php";
// What follows the current title in a retitled window.
constexpr std::string_view TITLE_TAIL =
    " - Velmora游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏. 2.Alt + A 为老板键. "
    "3.按Ctrl+R键刷新游戏.";

// Builds a game-host address with the given query.
std::string game_page(std::string_view query) {
  return fmt::format("https://s1.game.test/play.php?{}", query);
}

// The title expected for a server text: the text set into the fixed prefix, followed by
// TITLE_TAIL.
std::string retitled(std::string_view server) {
  return fmt::format("双线{}服 - Quorvane{}", server, TITLE_TAIL);
}

// Registration order: escape, then f11, then alt+a.
const std::vector<hostkit::KeyChord> GAME_CHORDS = {chord("escape"), chord("f11"), chord("alt+a")};

class PageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { app_ = start_game_app(); }
  // Reads the headless record of the main window, as the hook left it.
  const headless::WindowRecord& main_window() { return *headless::window("main"); }

  std::optional<hostkit::AppRef> app_;
};

// ----- telling the pages apart ------------------------------------------------------------

struct MarkerCase {
  const char* name;
  std::string address;
  bool game_page;
};

// One navigation per address case.
class MarkerTest : public PageLoadTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, GamePagesAreMaximisedAndOtherPagesLoseTheContextMenu) {
  headless::navigate("main", GetParam().address);
  const auto& window = main_window();
  if (GetParam().game_page) {
    // headless::navigate reports a load twice. A game page sleeps one second per report, which
    // gives two sleeps here.
    EXPECT_EQ(headless::recorded_sleeps(), (std::vector<std::chrono::milliseconds>{1s, 1s}));
    EXPECT_TRUE(window.maximizable);
    EXPECT_TRUE(window.maximized);
    EXPECT_TRUE(window.resizable);
    // Game pages run no script, so their context menu stays.
    EXPECT_TRUE(window.view.scripts_run.empty());
  } else {
    const std::string script =
        "\n  window.addEventListener(\"contextmenu\", (e) => e.preventDefault(), false);\n";
    // Pins the exact script text, whitespace included, so any change to it fails here.
    ASSERT_EQ(script.size(), 77u);
    // Both reports of the navigation run it, and no window request is made.
    EXPECT_EQ(window.view.scripts_run, (std::vector<std::string>{script, script}));
    EXPECT_TRUE(headless::recorded_sleeps().empty());
    EXPECT_FALSE(window.maximizable);
    EXPECT_FALSE(window.maximized);
    EXPECT_FALSE(window.resizable);
    EXPECT_EQ(window.title, "Quorvane");
    EXPECT_TRUE(headless::registered_chords().empty());
    // Non-game pages neither retitle nor register, so setup stays undone.
    EXPECT_FALSE(quorvane::PAGE_SETUP_DONE);
  }
}

// A marker with more digits, or inside a longer key, still counts. A percent-escaped digit does
// not count, because matching happens before decoding.
INSTANTIATE_TEST_SUITE_P(
    Addresses, MarkerTest,
    ::testing::Values(MarkerCase{"marker_then_more_digits", game_page("is_client=10"), true},
                      MarkerCase{"marker_inside_a_longer_key", game_page("this_is_client=1"), true},
                      MarkerCase{"marker_after_other_pairs", game_page("a=1&xis_client=12"), true},
                      MarkerCase{"encoded_digit", game_page("is_client=%31"), false},
                      MarkerCase{"upper_case", game_page("IS_CLIENT=1"), false},
                      MarkerCase{"marker_only_in_fragment",
                                 "https://s1.game.test/play.php?a=1#is_client=1", false},
                      MarkerCase{"empty_query", "https://s1.game.test/play.php?", false},
                      MarkerCase{"no_query", std::string(LOGIN_PAGE), false}),
    test::CaseName());

// ----- the title step -------------------------------------------------------------------

struct ServerCase {
  const char* name;
  std::string_view query;
  std::optional<std::string> server;  // nothing: the title stays
};

class ServerTextTest : public PageLoadTest, public ::testing::WithParamInterface<ServerCase> {};

// The title changes only when the domain key is present. An empty server text still retitles.
TEST_P(ServerTextTest, NamesTheServerInTheTitle) {
  headless::navigate("main", game_page(GetParam().query));
  if (GetParam().server) {
    EXPECT_EQ(main_window().title, retitled(*GetParam().server));
  } else {
    EXPECT_EQ(main_window().title, "Quorvane");
  }
}

// The domain value is decoded first and the letter s removed after. So "%73" becomes "s", which
// then goes away, leaving "". A bare "domain" key with no "=" counts as the first pair, with an
// empty value. The braces case shows that decoded text is never read as a format pattern.
INSTANTIATE_TEST_SUITE_P(
    Queries, ServerTextTest,
    ::testing::Values(ServerCase{"s_removed", "is_client=1&domain=s12", "12"},
                      ServerCase{"only_s_letters", "is_client=1&domain=ss", ""},
                      ServerCase{"upper_case_s_stays", "is_client=1&domain=S12", "S12"},
                      ServerCase{"escaped_s_removed", "is_client=1&domain=%73", ""},
                      ServerCase{"plus_is_blank", "is_client=1&domain=a+b", "a b"},
                      ServerCase{"first_pair_wins", "is_client=1&domain=s7&domain=8", "7"},
                      ServerCase{"key_without_equals", "is_client=1&domain&domain=9", ""},
                      ServerCase{"key_before_marker", "domain=3&is_client=1", "3"},
                      ServerCase{"escaped_key", "is_client=1&%64omain=s5", "5"},
                      ServerCase{"braces_are_plain_text", "is_client=1&domain=%7B0%7D", "{0}"},
                      ServerCase{"key_is_case_sensitive", "is_client=1&Domain=5", std::nullopt},
                      ServerCase{"no_key", "is_client=1", std::nullopt}),
    test::CaseName());

// The started-phase report alone does the one-time setup. Six reports (two direct, plus two per
// navigation) give six one-second sleeps.
TEST_F(PageLoadTest, FirstReportRetitlesAndRegistersLaterOnesOnlyMaximise) {
  std::string address = game_page("is_client=1&domain=s12&t=5");
  headless::report_page_load("main", address, hostkit::PageLoadPhase::started);
  // The title is spelled out in full rather than through retitled, so a changed TITLE_TAIL cannot
  // hide a wrong title.
  EXPECT_EQ(main_window().title,
            "双线12服 - Quorvane - Velmora游戏   |   "
            "小提示\xEF\xBC\x9A"
            "1.F11键进入全屏/Esc键取消全屏. 2.Alt + A 为老板键. 3.按Ctrl+R键刷新游戏.");
  EXPECT_EQ(headless::registered_chords(), GAME_CHORDS);
  EXPECT_TRUE(quorvane::PAGE_SETUP_DONE);

  // The second report, a later game page naming another server, and a reload after the
  // player restored the window.
  headless::report_page_load("main", address, hostkit::PageLoadPhase::finished);
  headless::navigate("main", game_page("is_client=1&domain=s99"));
  // Restoring the window by hand shows that the next game-page report maximises it again.
  headless::mutable_window("main")->maximized = false;
  headless::navigate("main", game_page("is_client=1&domain=s99"));

  EXPECT_EQ(main_window().title, retitled("12"));
  EXPECT_EQ(headless::registered_chords(), GAME_CHORDS);
  EXPECT_EQ(headless::recorded_sleeps(), std::vector<std::chrono::milliseconds>(6, 1s));
  EXPECT_TRUE(main_window().maximized);
  EXPECT_TRUE(main_window().maximizable);
  EXPECT_TRUE(main_window().resizable);
}

// A game page without a server still counts as setup. The later domain=s4 page therefore cannot
// retitle.
TEST_F(PageLoadTest, FirstGamePageWithoutServerKeepsTheTitleForGoodAndRegisters) {
  headless::navigate("main", game_page("is_client=1"));
  headless::navigate("main", game_page("is_client=1&domain=s4"));
  EXPECT_EQ(main_window().title, "Quorvane");
  EXPECT_EQ(headless::registered_chords(), GAME_CHORDS);
  EXPECT_TRUE(quorvane::PAGE_SETUP_DONE);
}

// Game-page setup does not stop later non-game pages from getting the script. The two sleeps all
// come from the game page.
TEST_F(PageLoadTest, LoginPagesBetweenGamePagesStillLoseTheContextMenu) {
  headless::navigate("main", game_page("is_client=1&domain=s1"));
  headless::navigate("main", LOGIN_PAGE);
  EXPECT_EQ(main_window().view.scripts_run.size(), 2u);
  EXPECT_EQ(headless::recorded_sleeps().size(), 2u);
}

// ----- the shortcut step ----------------------------------------------------------------

TEST_F(PageLoadTest, RefusedRegistrationIsWrittenOnceAndNeverRetried) {
  // Refusing f11 leaves no chord registered, not even escape, which comes first. Setup still
  // counts as done, so the second navigation neither retries nor writes to stderr.
  headless::refuse_chord(chord("f11"), "held by another program");
  ::testing::internal::CaptureStderr();
  headless::navigate("main", game_page("is_client=1&domain=s3"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cannot register the shortcut f11: held by another program\n");
  EXPECT_TRUE(quorvane::PAGE_SETUP_DONE);
  EXPECT_TRUE(headless::registered_chords().empty());
  EXPECT_EQ(main_window().title, retitled("3"));  // the program goes on

  ::testing::internal::CaptureStderr();
  headless::navigate("main", game_page("is_client=1&domain=s3"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(headless::registered_chords().empty());
}

TEST_F(PageLoadTest, ShortcutTextThatDoesNotParseIsWrittenAndNothingRegistered) {
  constexpr std::string_view texts[] = {"escape", "hyper+q", "alt+a"};
  ::testing::internal::CaptureStderr();
  // Calls the registrar directly. One text that fails to parse stops the whole set, so valid texts
  // on either side of it stay unregistered too.
  quorvane::register_shortcuts(*app_, texts);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "invalid shortcut \"hyper+q\": unknown modifier \"hyper\"\n");
  EXPECT_TRUE(headless::registered_chords().empty());
}

// ----- fatal stops: the hook is engine-called, so they end the process at once ------------

struct FatalCase {
  const char* name;
  std::string address;
  // The name of the headless operation that is made to fail.
  const char* failing;
};

class PageLoadFatalTest : public PageLoadTest, public ::testing::WithParamInterface<FatalCase> {};

// The block runs in a child process. std::_Exit(0) is reached only if navigate returns, and that
// exit would not match SIGABRT. The pattern asks for the stop's place in page_load.cpp and the
// injected reason.
TEST_P(PageLoadFatalTest, EndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        headless::fail(GetParam().failing, "injected failure");
        headless::navigate("main", GetParam().address);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGABRT),
      "stopped at client/src/page_load\\.cpp:[0-9]+:[0-9]+:\n.*injected failure");
}

// Each failing step is paired with an address that reaches it. The script step needs a non-game
// page, and the window steps a game page. The title read and write need a domain value as well.
INSTANTIATE_TEST_SUITE_P(
    Failures, PageLoadFatalTest,
    ::testing::Values(
        FatalCase{"script_not_queued", std::string(LOGIN_PAGE), "run_page_script"},
        FatalCase{"set_maximizable", game_page("is_client=1"), "set_window_maximizable"},
        FatalCase{"maximize", game_page("is_client=1"), "maximize_window"},
        FatalCase{"set_resizable", game_page("is_client=1"), "set_window_resizable"},
        FatalCase{"read_title", game_page("is_client=1&domain=s1"), "get_window_title"},
        FatalCase{"set_title", game_page("is_client=1&domain=s1"), "set_window_title"}),
    test::CaseName());

}  // namespace
