// The tray's mute toggle and help box.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "client_app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/message_boxes.hpp"
#include "hostkit_headless/tray.hpp"
#include "stderr_capture.hpp"
#include "tray.hpp"

namespace {

namespace headless = hostkit::headless;
using namespace std::chrono_literals;

// Fixture for the mute entry. Each test starts a full client, with the dialog plugin, on a freshly
// reset desktop.
struct ClientMute : ::testing::Test {
  void SetUp() override {
    headless::reset();
    // MUTED is process-wide state that outlives a test, so it is cleared before the client starts.
    // If an earlier test left it true, the first choice below would unmute instead of mute.
    quorvane::MUTED = false;
    app = test::start_client();
  }

  // The helpers are static so that lambdas passed to expect_fatal_stop can call them without
  // capturing the fixture. ASSERT_TRUE inside a void helper returns only from the helper, not from
  // the test.
  static void choose_mute() { ASSERT_TRUE(headless::choose_menu_entry("tray", "mute")); }
  // Reads the check mark of the tray entry at index 3, which the first test confirms is mute.
  static bool checked() { return headless::tray("tray")->menu->at(3).checked; }
  // The engine's own mute state for window main. After a refused request it can differ from MUTED.
  static bool view_muted() { return headless::window("main")->view.muted; }

  // Held in an optional so the fixture exists before SetUp starts the client. It keeps the app
  // alive for the whole test.
  std::optional<hostkit::AppRef> app;
};

// Three choices go from off to on, off and on again. Each step checks that the flag, the view and
// the check mark agree, so none of them lags a choice behind.
TEST_F(ClientMute, EachChoiceFlipsTheSoundTheFlagAndTheCheckMarkTogether) {
  ASSERT_EQ(headless::tray("tray")->menu->at(3).id, "mute");
  for (bool expected : {true, false, true}) {
    choose_mute();
    EXPECT_EQ(quorvane::MUTED, expected);
    EXPECT_EQ(view_muted(), expected);
    EXPECT_EQ(checked(), expected);
  }
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
}

// Refresh and then a navigation reload the page. The mute state must survive both because it lives
// in MUTED and in the view, not in the page.
TEST_F(ClientMute, AReloadKeepsTheMuteState) {
  choose_mute();
  ASSERT_TRUE(headless::choose_menu_entry("tray", "refresh"));
  headless::navigate("main", "https://game.example/qvrn/client/login.php");
  EXPECT_TRUE(quorvane::MUTED);
  EXPECT_TRUE(view_muted());
  choose_mute();  // the next choice unmutes rather than muting again
  EXPECT_FALSE(quorvane::MUTED);
  EXPECT_FALSE(view_muted());
}

TEST_F(ClientMute, AViewWithoutMuteControlIsAFatalStop) {
  headless::fail("mute_control", "no such interface");
  test::expect_fatal_stop([] { choose_mute(); }, {"client/src/tray.cpp", "no such interface"});
  EXPECT_TRUE(quorvane::MUTED);  // the flag flips before the engine is asked
}

// A refusal from set_view_muted is tolerated: the loop keeps running and the flag and check mark
// say muted while the view stays unmuted. The two can therefore disagree after such a failure.
TEST_F(ClientMute, AFailedMuteLeavesTheFlagFlipped) {
  headless::fail("set_view_muted", "refused");
  choose_mute();
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
  EXPECT_TRUE(quorvane::MUTED);
  EXPECT_TRUE(checked());
  EXPECT_FALSE(view_muted());
}

// HELP_TEXT is compared byte for byte. It is 94 bytes of UTF-8 in three numbered lines: the first
// two end in a space before the newline, the last has no newline, and there are no carriage
// returns.
TEST(HelpText, IsThreeLinesOfNinetyFourBytes) {
  std::string_view text = quorvane::HELP_TEXT;
  EXPECT_EQ(text.size(), 94u);
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  EXPECT_EQ(text,
            "1.F11\xe9\x94\xae\xe8\xbf\x9b\xe5\x85\xa5\xe5\x85\xa8\xe5\xb1\x8f/Esc\xe9\x94\xae"
            "\xe5\x8f\x96\xe6\xb6\x88\xe5\x85\xa8\xe5\xb1\x8f. \n"
            "2.Alt + A \xe4\xb8\xba\xe8\x80\x81\xe6\x9d\xbf\xe9\x94\xae. \n"
            "3.\xe6\x8c\x89"
            "Ctrl+R\xe9\x94\xae\xe5\x88\xb7\xe6\x96\xb0\xe6\xb8\xb8\xe6\x88\x8f.");
}

// Holds every shown box open until the test lets it go.
class HeldBoxes {
 public:
  // The responder runs on the thread that shows the box. It counts the box as open, wakes the
  // waiters, blocks until release() has granted a permit, takes one permit and answers Dismissed.
  // N permits therefore let N boxes close, in any order.
  HeldBoxes() {
    headless::set_message_box_responder([this](const headless::ShownBox&) {
      std::unique_lock lock(mutex_);
      ++open_;
      changed_.notify_all();
      // The predicate guards against spurious wakeups. notify_all is used because wait_open and
      // every blocked responder share the one condition variable.
      changed_.wait(lock, [this] { return released_ > 0; });
      --released_;
      --open_;
      changed_.notify_all();
      return hostkit::backend::BoxAnswer{hostkit::backend::Dismissed{}};
    });
  }
  // Grants 1000 permits so any box still held can close, then waits up to five seconds for open_
  // to reach zero. Responders capture this, so they must be finished before the members go away.
  ~HeldBoxes() {
    release(1000);
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [this] { return open_ == 0; });
  }

  // True once exactly count boxes are open, false after five seconds. Because equality is exact, a
  // third open box would also make wait_open(2) fail.
  bool wait_open(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return open_ == count; });
  }
  // Permits add up, so permits granted before a box opens are kept for it.
  void release(int count) {
    std::lock_guard lock(mutex_);
    released_ += count;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Boxes currently blocked inside the responder.
  int open_ = 0;
  // Permits granted but not yet taken by a box.
  int released_ = 0;
};

// Fixture for the help entry. MUTED is left alone because no test here reads it.
struct ClientHelp : ::testing::Test {
  void SetUp() override {
    headless::reset();
    app = test::start_client();
  }
  std::optional<hostkit::AppRef> app;
};

// Holding the box open lets the test inspect the request while it is still shown. wait_open(1)
// ensures the worker has reached the responder before shown_message_boxes is read.
TEST_F(ClientHelp, ShowsTheHelpTextAsAnInformationBox) {
  HeldBoxes boxes;
  ASSERT_TRUE(headless::choose_menu_entry("tray", "help"));
  ASSERT_TRUE(boxes.wait_open(1));

  auto shown = headless::shown_message_boxes();
  ASSERT_EQ(shown.size(), 1u);
  const hostkit::backend::BoxRequest& box = shown[0].request;
  EXPECT_EQ(box.message, quorvane::HELP_TEXT);
  // The title is the same UTF-8 text as the help entry's label in the setup test.
  EXPECT_EQ(box.title, "\xe4\xbd\xbf\xe7\x94\xa8\xe5\xb8\xae\xe5\x8a\xa9");
  EXPECT_EQ(box.kind, hostkit::MessageBoxKind::information);
  EXPECT_FALSE(box.ok_label.has_value());  // the default single button
  EXPECT_FALSE(box.cancel_label.has_value());
  EXPECT_FALSE(box.parent.has_value());
  EXPECT_NE(shown[0].thread_name, "main");  // a worker, not the event loop
}

// Two choices are made while the first box is still held. Each box gets its own worker thread, so
// the second box does not queue behind the first.
TEST_F(ClientHelp, TwoChoicesOpenTwoBoxesWhileTheLoopGoesOn) {
  HeldBoxes boxes;
  ASSERT_TRUE(headless::choose_menu_entry("tray", "help"));
  ASSERT_TRUE(headless::choose_menu_entry("tray", "help"));
  ASSERT_TRUE(boxes.wait_open(2));
  auto shown = headless::shown_message_boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].thread_name, shown[1].thread_name);

  // The loop still serves the tray while both boxes are open.
  ASSERT_TRUE(hostkit::hide_window(*hostkit::find_window(*app, "main")));
  // The tray click can only show the hidden window again if the event loop is free, which proves
  // the open boxes do not block it.
  headless::click_tray("tray", hostkit::PointerButton::left);
  EXPECT_TRUE(headless::window("main")->visible);

  // Grants one permit. Whichever box takes it closes, and the open count drops from 2 to 1.
  boxes.release(1);
  EXPECT_TRUE(boxes.wait_open(1));  // dismissing one leaves the other open
}

// Without the dialog plugin, showing the help box fails on a worker thread. The error goes to
// stderr and names a hostkit-worker thread, while the loop keeps running.
TEST(ClientHelpWithoutDialogs, OnlyTheTaskEnds) {
  headless::reset();
  auto app = test::start_client(/*with_dialog=*/false);
  // Capture starts before the choice. wait_for lets the test wait for the worker's message instead
  // of reading stderr at once.
  test::StderrCapture stderr_text;
  ASSERT_TRUE(headless::choose_menu_entry("tray", "help"));
  EXPECT_TRUE(stderr_text.wait_for("the service was requested before its plugin registered it"));
  EXPECT_NE(stderr_text.text().find("thread 'hostkit-worker-"), std::string::npos);

  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
  ASSERT_TRUE(headless::choose_menu_entry("tray", "refresh"));  // the program goes on
  // The reload script still runs once, so the tray handler keeps working after the failed help
  // task.
  EXPECT_EQ(headless::window("main")->view.scripts_run.size(), 1u);
}

}  // namespace
