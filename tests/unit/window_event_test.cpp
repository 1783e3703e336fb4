/*
 * Tests the confirmation that a close request on window "main" shows, on the headless desktop: the
 * box's texts and labels, the OK answer destroying the window and exiting with zero, every other
 * answer or a box that cannot be shown hiding the window instead, and other window notices being
 * ignored. Input arriving while the box is open must run only after the answer, in order. A
 * missing main window or dialog service must end in a fatal stop written to standard error, and
 * the last test runs the assembled client with its own tray icon.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client_app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/hot_keys.hpp"
#include "hostkit_headless/message_boxes.hpp"
#include "hostkit_headless/tray.hpp"
#include "lib.hpp"

#include "case_names.hpp"

namespace {

namespace headless = hostkit::headless;
using hostkit::backend::BoxAnswer;
using hostkit::backend::CustomButton;
using hostkit::backend::Dismissed;
using hostkit::backend::StandardButton;
using test::chord;
using test::game_builder;
using test::game_context;
using test::start_game_app;

// Answering with OK_LABEL closes the game; answering with CANCEL_LABEL keeps the window and hides
// it.
constexpr std::string_view OK_LABEL = "关闭游戏";
constexpr std::string_view CANCEL_LABEL = "最小化到系统托盘";

// Every box is then answered at once, inside the request_close call that shows it, so the results
// can be checked right after that call.
void answer_every_box(BoxAnswer answer) {
  headless::set_message_box_responder([answer](const headless::ShownBox&) { return answer; });
}

// Window "main" shown, as after start-up.
class CloseConfirmationTest : public ::testing::Test {
 protected:
  void SetUp() override { start(game_builder()); }
  // app_ keeps the started application alive for the test, and marking "main" visible makes a
  // later hide observable.
  void start(hostkit::AppBuilder builder) {
    app_ = start_game_app(std::move(builder));
    headless::mutable_window("main")->visible = true;
  }
  const headless::WindowRecord& main_window() { return *headless::window("main"); }

  std::optional<hostkit::AppRef> app_;
};

TEST_F(CloseConfirmationTest, AsksWithTheGameTexts) {
  headless::request_close("main");
  auto boxes = headless::shown_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const hostkit::backend::BoxRequest& box = boxes[0].request;
  EXPECT_EQ(box.message, "确认要关闭该游戏吗?");
  // The size counts UTF-8 bytes and pins the exact text, and a last byte of ASCII '?' rules out a
  // full-width question mark, whose UTF-8 form ends in another byte.
  EXPECT_EQ(box.message.size(), 28u);
  EXPECT_EQ(box.message.back(), '?');
  EXPECT_EQ(box.title, "请确认");
  EXPECT_EQ(box.ok_label, OK_LABEL);
  EXPECT_EQ(box.cancel_label, CANCEL_LABEL);
  EXPECT_EQ(box.kind, hostkit::MessageBoxKind::information);
  EXPECT_FALSE(box.parent);
}

// Closing the only window makes the application request exit code 0.
TEST_F(CloseConfirmationTest, OkClosesTheLastWindowAndTheApplicationExitsWithZero) {
  answer_every_box(CustomButton{std::string(OK_LABEL)});
  headless::request_close("main");
  EXPECT_TRUE(main_window().destroyed);
  EXPECT_EQ(headless::requested_exit(), 0);
}

// A death test: a child process runs the real loop and requests the close once it is idle; if
// run_app returned instead of the process exiting, _Exit(3) gives a code other than 0 and the test
// fails.
TEST(CloseConfirmation, OkEndsTheProcessWithExitCodeZero) {
  EXPECT_EXIT(
      {
        headless::reset();
        headless::set_user_data_dir(::testing::TempDir());
        answer_every_box(CustomButton{std::string(OK_LABEL)});
        headless::when_idle([] { headless::request_close("main"); });
        (void)hostkit::run_app(game_builder(), game_context({"main"}));
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

struct CancelCase {
  const char* name;
  std::optional<BoxAnswer> answer;  // nothing: the box cannot be shown
};

class CloseCancelTest : public CloseConfirmationTest,
                        public ::testing::WithParamInterface<CancelCase> {};

// Any answer other than OK, and a show_message_box that fails, keep the window and hide it, and no
// exit is requested.
TEST_P(CloseCancelTest, KeepsTheWindowAndHidesIt) {
  if (GetParam().answer) {
    answer_every_box(*GetParam().answer);
  } else {
    headless::fail("show_message_box");
  }
  headless::request_close("main");
  EXPECT_FALSE(main_window().destroyed);
  EXPECT_FALSE(main_window().visible);
  EXPECT_EQ(headless::requested_exit(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseCancelTest,
                         ::testing::Values(CancelCase{"tray_button",
                                                      CustomButton{std::string(CANCEL_LABEL)}},
                                           CancelCase{"cancel", StandardButton::cancel},
                                           CancelCase{"no", StandardButton::no},
                                           CancelCase{"escape_or_box_closed", Dismissed{}},
                                           CancelCase{"box_cannot_be_shown", std::nullopt}),
                         test::CaseName());

// When hiding fails, the window simply stays visible and the loop is not stopped as a fatal stop.
TEST_F(CloseConfirmationTest, FailedHideIsIgnored) {
  headless::fail("hide_window");
  headless::request_close("main");
  EXPECT_FALSE(main_window().destroyed);
  EXPECT_TRUE(main_window().visible);
  EXPECT_FALSE(headless::loop_stopped_by_fatal_stop());
}

// No answer is remembered, so each close request shows a new box.
TEST_F(CloseConfirmationTest, EveryCloseAsksAgain) {
  answer_every_box(Dismissed{});
  headless::request_close("main");
  headless::request_close("main");
  EXPECT_EQ(headless::shown_message_boxes().size(), 2u);
  EXPECT_FALSE(main_window().destroyed);
}

class OtherNoticeTest : public CloseConfirmationTest,
                        public ::testing::WithParamInterface<hostkit::WindowNotice> {};

// Notices other than a close request show no box and leave the window visible and alive.
TEST_P(OtherNoticeTest, ChangesNothing) {
  headless::send_notice("main", GetParam());
  EXPECT_TRUE(headless::shown_message_boxes().empty());
  EXPECT_TRUE(main_window().visible);
  EXPECT_FALSE(main_window().destroyed);
}

INSTANTIATE_TEST_SUITE_P(Notices, OtherNoticeTest,
                         ::testing::Values(hostkit::WindowNotice{hostkit::Destroyed{}},
                                           hostkit::WindowNotice{hostkit::FocusChanged{true}},
                                           hostkit::WindowNotice{hostkit::Moved{{10, 20}}},
                                           hostkit::WindowNotice{hostkit::Resized{{800, 600}}},
                                           hostkit::WindowNotice{
                                               hostkit::ScaleFactorChanged{1.5, {900, 645}}},
                                           hostkit::WindowNotice{hostkit::FileDrop{}}));

TEST_F(CloseConfirmationTest, EventsDuringTheOpenBoxRunAfterTheAnswerInOrder) {
  // What a later window-event hook sees, and whether window "main" is visible by then.
  struct Seen {
    std::size_t notice;
    bool main_visible;
  };
  // Shared because the hook keeps its own copy of the pointer inside the builder.
  auto seen = std::make_shared<std::vector<Seen>>();
  start(hostkit::add_window_event_hook(
      game_builder(), [seen](const hostkit::AppWindow&, const hostkit::WindowNotice& notice) {
        // The notice is recorded by its variant index, compared below with the index of a built
        // notice.
        seen->push_back({notice.index(), headless::window("main")->visible});
      }));
  headless::navigate("main", "https://s1.game.test/play.php?is_client=1&domain=s1");
  // Set visible again after start and navigation, so the hide on cancel shows.
  headless::mutable_window("main")->visible = true;

  bool delivered_while_open = true;
  headless::set_message_box_responder([&](const headless::ShownBox&) -> BoxAnswer {
    headless::press_chord(chord("alt+a"));
    headless::release_chord(chord("alt+a"));
    headless::send_notice("main", hostkit::FocusChanged{true});
    // True if the hook had already run or "main" was already hidden while the box was still open.
    delivered_while_open = !seen->empty() || !headless::window("main")->visible;
    return CustomButton{std::string(CANCEL_LABEL)};
  });
  headless::request_close("main");

  EXPECT_FALSE(delivered_while_open);
  // The close is answered (hidden), then Alt+A brings the window back, then the focus
  // notice arrives.
  ASSERT_EQ(seen->size(), 2u);
  // The first hook call is the close request itself, and by then "main" is hidden, so the hook
  // runs after the close handling.
  EXPECT_EQ((*seen)[0].notice, hostkit::WindowNotice(hostkit::CloseRequested{}).index());
  EXPECT_FALSE((*seen)[0].main_visible);
  EXPECT_EQ((*seen)[1].notice, hostkit::WindowNotice(hostkit::FocusChanged{}).index());
  EXPECT_TRUE((*seen)[1].main_visible);
  EXPECT_TRUE(main_window().visible);
  EXPECT_TRUE(main_window().focused);
}

// ----- fatal stops: the hook is loop-dispatched, so the loop stops after it --------------

TEST(CloseConfirmation, MissingMainWindowIsAFatalStop) {
  // Only "side" exists, so the close handler's lookup of "main" fails: the loop stops with the
  // source location and message on standard error, no box is shown and "side" stays.
  start_game_app(game_builder(), {"side"});
  ::testing::internal::CaptureStderr();
  headless::request_close("side");
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(headless::loop_stopped_by_fatal_stop());
  EXPECT_THAT(written,
              ::testing::ContainsRegex("stopped at client/src/main_window\\.cpp:[0-9]+:[0-9]+:\n"
                                       "window main not found"));
  EXPECT_TRUE(headless::shown_message_boxes().empty());
  EXPECT_FALSE(headless::window("side")->destroyed);
}

TEST(CloseConfirmation, MissingDialogServiceIsTheFrameworksFatalStop) {
  hostkit::AppBuilder builder = hostkit::new_app_builder();
  // The builder has the hook but no dialog plugin, so the close request asks for a service nobody
  // registered.
  builder = hostkit::add_window_event_hook(std::move(builder), quorvane::handle_window_event);
  start_game_app(std::move(builder));
  ::testing::internal::CaptureStderr();
  headless::request_close("main");
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(headless::loop_stopped_by_fatal_stop());
  EXPECT_THAT(written, ::testing::HasSubstr("the service was requested before its plugin "
                                            "registered it"));
  EXPECT_FALSE(headless::window("main")->destroyed);
}

}  // namespace

namespace {

// The whole client: a tray click during the open box waits for the answer.
TEST(CloseConfirmationInTheClient, ATrayClickDuringTheOpenBoxRunsAfterTheAnswer) {
  headless::reset();
  headless::set_user_data_dir(::testing::TempDir());
  // The flag is global and outlives earlier tests in this process, so it is cleared before the
  // client is assembled.
  quorvane::PAGE_SETUP_DONE = false;
  ASSERT_TRUE(headless::start_app(quorvane::assemble_builder(), quorvane::build_context()));
  headless::navigate("main", "https://game.test/s1/play.php?is_client=1&domain=s1");
  // Starting unfocused lets a focus gained from the tray click show.
  headless::mutable_window("main")->focused = false;

  bool touched_while_open = true;
  headless::set_message_box_responder([&](const headless::ShownBox&) -> BoxAnswer {
    headless::click_tray("tray", hostkit::PointerButton::left);
    const auto& main = *headless::window("main");
    // True if "main" was hidden or focused while the box was still open.
    touched_while_open = !main.visible || main.focused;
    return CustomButton{std::string(CANCEL_LABEL)};
  });
  headless::request_close("main");

  EXPECT_FALSE(touched_while_open);
  // Cancel hid the window first; only then did the click bring it back with the focus.
  EXPECT_TRUE(headless::window("main")->visible);
  EXPECT_TRUE(headless::window("main")->focused);
  EXPECT_FALSE(headless::window("main")->destroyed);
}

}  // namespace
