/*
 * Tests key chord parsing and the global-shortcut plugin on the headless desktop. Parsing cases
 * check the chord and its canonical text, or the exact error, and add_key_chords is checked to
 * keep list order and stop at the first bad text. The plugin tests register the game chords
 * through register_chords and record each handler call into a Reports shared with the handler,
 * noting chord, phase and calling thread, because presses arrive on the loop thread while releases
 * come from a thread named hostkit-hotkey.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "hostkit/fatal.hpp"
#include "hostkit/shortcut.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/hot_keys.hpp"

#include "case_names.hpp"

namespace {

namespace headless = hostkit::headless;
using hostkit::Key;
using hostkit::KeyChord;
using hostkit::KeyPhase;
using hostkit::Modifiers;

// ----- parsing ---------------------------------------------------------------------------

struct ChordCase {
  const char* name;
  std::string_view text;
  KeyChord chord;
  std::string_view canonical;
};

class ParseKeyChordTest : public ::testing::TestWithParam<ChordCase> {};

// Parses, then prints the chord back, so each case checks both the parser and key_chord_text.
TEST_P(ParseKeyChordTest, ReadsModifiersAndKey) {
  auto chord = hostkit::parse_key_chord(GetParam().text);
  ASSERT_TRUE(chord) << chord.error().text;
  EXPECT_EQ(*chord, GetParam().chord);
  EXPECT_EQ(hostkit::key_chord_text(*chord), GetParam().canonical);
}

// Letter case is ignored, control reads as ctrl, and ctrl prints before alt and shift whatever
// order they were typed in: shift+ctrl+f1 gives ctrl+shift+f1.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseKeyChordTest,
    ::testing::Values(
        ChordCase{"alt_a", "alt+a", {Modifiers::alt, Key::a}, "alt+a"},
        ChordCase{"f11", "f11", {Modifiers::none, Key::f11}, "f11"},
        ChordCase{"escape", "escape", {Modifiers::none, Key::escape}, "escape"},
        ChordCase{"any_letter_case", "ALT+A", {Modifiers::alt, Key::a}, "alt+a"},
        ChordCase{"last_letter", "shift+z", {Modifiers::shift, Key::z}, "shift+z"},
        ChordCase{"digit", "control+9", {Modifiers::control, Key::digit9}, "ctrl+9"},
        ChordCase{"two_modifiers_any_order",
                  "shift+ctrl+f1",
                  {Modifiers::control | Modifiers::shift, Key::f1},
                  "ctrl+shift+f1"},
        ChordCase{"last_function_key", "super+f24", {Modifiers::super, Key::f24}, "super+f24"},
        ChordCase{"named_key",
                  "ctrl+alt+space",
                  {Modifiers::control | Modifiers::alt, Key::space},
                  "ctrl+alt+space"}),
    test::CaseName());

struct BadChordCase {
  const char* name;
  std::string_view text;
  std::string_view error;
};

class BadKeyChordTest : public ::testing::TestWithParam<BadChordCase> {};

TEST_P(BadKeyChordTest, IsAnErrorNamingWhatIsWrong) {
  auto chord = hostkit::parse_key_chord(GetParam().text);
  ASSERT_FALSE(chord);
  EXPECT_EQ(chord.error().text, GetParam().error);
}

// An empty part on either side of a plus is a missing key or modifier; each part before the last
// is read as a modifier, so a+b names a as unknown; function keys run f1 to f24 with no leading
// zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadKeyChordTest,
    ::testing::Values(
        BadChordCase{"empty", "", R"(invalid shortcut "": a key or modifier is missing)"},
        BadChordCase{"no_key", "alt+", R"(invalid shortcut "alt+": a key or modifier is missing)"},
        BadChordCase{"no_modifier", "+a", R"(invalid shortcut "+a": a key or modifier is missing)"},
        BadChordCase{"unknown_modifier", "hyper+a",
                     R"(invalid shortcut "hyper+a": unknown modifier "hyper")"},
        BadChordCase{"two_keys", "a+b", R"(invalid shortcut "a+b": unknown modifier "a")"},
        BadChordCase{"unknown_key", "alt+foo", R"(invalid shortcut "alt+foo": unknown key "foo")"},
        BadChordCase{"function_key_out_of_range", "f25",
                     R"(invalid shortcut "f25": unknown key "f25")"},
        BadChordCase{"function_key_zero", "f0", R"(invalid shortcut "f0": unknown key "f0")"},
        BadChordCase{"function_key_leading_zero", "f011",
                     R"(invalid shortcut "f011": unknown key "f011")"}),
    test::CaseName());

TEST(ShortcutSetup, AddsChordsInOrderOrFailsAtTheFirstBadText) {
  constexpr std::string_view good[] = {"escape", "f11", "alt+a"};
  auto setup = hostkit::add_key_chords(hostkit::new_shortcut_setup(), good);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->chords, (std::vector<KeyChord>{{Modifiers::none, Key::escape},
                                                  {Modifiers::none, Key::f11},
                                                  {Modifiers::alt, Key::a}}));

  // hyper+q fails first, so f99 is never parsed and the error names only hyper+q.
  constexpr std::string_view bad[] = {"escape", "hyper+q", "f99"};
  auto failed = hostkit::add_key_chords(hostkit::new_shortcut_setup(), bad);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, R"(invalid shortcut "hyper+q": unknown modifier "hyper")");
}

// ----- the plugin on the headless desktop ------------------------------------------------

KeyChord chord(std::string_view text) { return hostkit::parse_key_chord(text).value(); }

// What the handler saw, from whichever thread it ran on.
struct Reports {
  // One handler call: the chord, its phase and the thread that ran it, by id and by name.
  struct Report {
    KeyChord chord;
    KeyPhase phase;
    std::thread::id thread;
    std::string thread_name;
  };
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Report> seen;

  // Waits until at least count reports arrived or the limit passed; false on timeout lets a test
  // also check that nothing more came.
  bool wait_for(std::size_t count,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, limit, [&] { return seen.size() >= count; });
  }
  // Copies the reports under the lock, since the release thread may append at the same time.
  std::vector<Report> snapshot() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

class ShortcutPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a reset headless desktop with its user data under the test temp dir.
    headless::reset();
    headless::set_user_data_dir(::testing::TempDir());
    hostkit::BuiltInContext context;
    context.settings.identifier = "hostkit.shortcut.test";
    app_ = headless::start_app(hostkit::new_app_builder(), std::move(context)).value();
  }

  // Reports go to state shared with the handler, which may outlive the test on its thread.
  hostkit::ChordHandler recording_handler() {
    return [reports = reports_](const hostkit::AppRef&, const KeyChord& chord, KeyPhase phase) {
      std::lock_guard lock(reports->mutex);
      reports->seen.push_back(
          {chord, phase, std::this_thread::get_id(), std::string(hostkit::current_thread_name())});
      // Wakes wait_for, which rechecks the count under the same mutex.
      reports->arrived.notify_all();
    };
  }

  // Builds the plugin from the chord texts and handler and registers it on the app; value() on
  // add_key_chords requires every text to parse.
  hostkit::Result<void> register_chords(std::span<const std::string_view> texts,
                                        hostkit::ChordHandler handler) {
    auto setup = hostkit::add_key_chords(hostkit::new_shortcut_setup(), texts).value();
    hostkit::AppPlugin plugin =
        hostkit::build_shortcut_plugin(hostkit::set_chord_handler(setup, std::move(handler)));
    // The built plugin must be named global-shortcut, the group the page commands use.
    EXPECT_EQ(plugin.name, "global-shortcut");
    return hostkit::register_plugin(*app_, std::move(plugin));
  }

  static constexpr std::string_view GAME_CHORDS[] = {"escape", "f11", "alt+a"};
  std::optional<hostkit::AppRef> app_;
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
};

TEST_F(ShortcutPluginTest, RegistersEveryChordInListOrder) {
  ASSERT_TRUE(register_chords(GAME_CHORDS, recording_handler()));
  EXPECT_EQ(headless::registered_chords(),
            (std::vector<KeyChord>{chord("escape"), chord("f11"), chord("alt+a")}));
}

// Registration stops at f11, so the alt+a refusal is never reached and the error names f11;
// escape, registered before it, is released again, so pressing it reports nothing.
TEST_F(ShortcutPluginTest, StopsAtTheFirstRefusedChordAndReleasesTheEarlierOnes) {
  headless::refuse_chord(chord("f11"), "held by another program");
  headless::refuse_chord(chord("alt+a"), "also held");
  auto registered = register_chords(GAME_CHORDS, recording_handler());
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error().text, "cannot register the shortcut f11: held by another program");
  EXPECT_TRUE(headless::registered_chords().empty());

  headless::press_chord(chord("escape"));
  EXPECT_TRUE(reports_->snapshot().empty());
}

TEST_F(ShortcutPluginTest, PressArrivesOnTheLoopThreadAndReleaseFromAThreadOfItsOwn) {
  ASSERT_TRUE(register_chords(GAME_CHORDS, recording_handler()));
  headless::press_chord(chord("alt+a"));
  auto pressed = reports_->snapshot();
  ASSERT_EQ(pressed.size(), 1u);  // delivered before the press returns
  EXPECT_EQ(pressed[0].chord, chord("alt+a"));
  EXPECT_EQ(pressed[0].phase, KeyPhase::pressed);
  // The press handler ran on the test's own thread, the one driving the loop.
  EXPECT_EQ(pressed[0].thread, std::this_thread::get_id());

  // Nothing is released while the keys stay down.
  EXPECT_FALSE(reports_->wait_for(2, std::chrono::milliseconds(100)));

  headless::release_chord(chord("alt+a"));
  ASSERT_TRUE(reports_->wait_for(2));
  auto released = reports_->snapshot();
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[1].chord, chord("alt+a"));
  EXPECT_EQ(released[1].phase, KeyPhase::released);
  EXPECT_NE(released[1].thread, std::this_thread::get_id());
  // Releases come from a separate thread named hostkit-hotkey, so tests wait for them instead of
  // reading at once.
  EXPECT_EQ(released[1].thread_name, "hostkit-hotkey");
}

// Three presses before one release count as a single press.
TEST_F(ShortcutPluginTest, HoldingAChordPressesItOnce) {
  ASSERT_TRUE(register_chords(GAME_CHORDS, recording_handler()));
  headless::press_chord(chord("f11"));
  headless::press_chord(chord("f11"));
  headless::press_chord(chord("f11"));
  headless::release_chord(chord("f11"));
  ASSERT_TRUE(reports_->wait_for(2));
  auto seen = reports_->snapshot();
  // Counts the reports whose phase is pressed, through the member projection.
  EXPECT_EQ(std::ranges::count(seen, KeyPhase::pressed, &Reports::Report::phase), 1);
}

TEST_F(ShortcutPluginTest, UnregisteredChordsNeverReachTheHandler) {
  ASSERT_TRUE(register_chords(GAME_CHORDS, recording_handler()));
  // Each text differs from a registered chord only in its modifiers, so matching uses the whole
  // chord.
  for (std::string_view text : {"alt+shift+a", "ctrl+f11", "a", "shift+escape"}) {
    headless::press_chord(chord(text));
    headless::release_chord(chord(text));
  }
  EXPECT_TRUE(reports_->snapshot().empty());
}

TEST_F(ShortcutPluginTest, FatalStopInAReleasedReportEndsTheProcessAtOnce) {
  auto stopping = [](const hostkit::AppRef&, const KeyChord&, KeyPhase phase) {
    if (phase == KeyPhase::released) hostkit::fatal_stop("release went wrong");
  };
  // The release runs on the hotkey thread, so the sleep gives it time to stop the process;
  // reaching _Exit(2), or _Exit(1) on failed registration, ends normally and fails the match,
  // whose message names the thread and this file's location.
  EXPECT_EXIT(
      {
        if (!register_chords(GAME_CHORDS, stopping)) std::_Exit(1);
        headless::press_chord(chord("f11"));
        headless::release_chord(chord("f11"));
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(2);
      },
      ::testing::KilledBySignal(SIGABRT),
      "thread 'hostkit-hotkey' stopped at tests/unit/shortcut_test\\.cpp:[0-9]+:[0-9]+:\n"
      "release went wrong");
}

}  // namespace
