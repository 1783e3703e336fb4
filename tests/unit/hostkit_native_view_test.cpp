// with_native_view and the engine's mute control on the headless desktop.
#include "hostkit/native_view.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "headless_app.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit/tray.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/tray.hpp"

namespace {

namespace headless = hostkit::headless;
using namespace std::chrono_literals;

// Each test starts the minimal app on a fresh desktop and takes the page view of window "main".
// Both are optionals because they are made in SetUp rather than in the constructor.
struct NativeView : ::testing::Test {
  void SetUp() override {
    headless::reset();
    app = test::start(hostkit::new_app_builder(), test::minimal_context());
    view = hostkit::window_page_view(*hostkit::find_window(*app, "main"));
  }

  std::optional<hostkit::AppRef> app;
  std::optional<hostkit::PageView> view;
};

// The shared action gets the mute control from the handle and mutes the view. The ASSERTs return
// from this void helper on failure.
void mute(hostkit::NativeViewHandle handle) {
  auto control = hostkit::mute_control(handle);
  ASSERT_TRUE(control.has_value());
  ASSERT_TRUE(hostkit::set_view_muted(*control, true).has_value());
}

// The test body runs on the loop thread, so the action has already run when with_native_view
// returns.
TEST_F(NativeView, OnTheLoopThreadTheActionHasRunWhenTheCallReturns) {
  ASSERT_TRUE(hostkit::with_native_view(*view, mute).has_value());
  EXPECT_TRUE(headless::window("main")->view.muted);
}

// The handler runs on the loop during send_tray_pointer. "action" coming before "handler returns"
// shows the action runs inline there and is not posted for later.
TEST_F(NativeView, InsideACallbackTheActionRunsBeforeTheCallReturns) {
  std::vector<std::string> order;
  hostkit::TraySpec tray_spec = hostkit::new_tray_spec("tray");
  tray_spec = hostkit::set_tray_pointer_handler(
      std::move(tray_spec), [&](const hostkit::AppRef&, const hostkit::TrayPointerEvent&) {
        (void)hostkit::with_native_view(
            *view, [&](hostkit::NativeViewHandle) { order.push_back("action"); });
        order.push_back("handler returns");
      });
  ASSERT_TRUE(hostkit::build_tray_icon(std::move(tray_spec), *app).has_value());
  headless::send_tray_pointer("tray", hostkit::TrayEnter{});
  EXPECT_EQ(order, (std::vector<std::string>{"action", "handler returns"}));
}

// The call blocks its thread until the loop runs the action. The main thread therefore pumps in 10
// ms turns, at most 500 of them, about 5 s, until the call returns.
TEST_F(NativeView, FromAnotherThreadTheActionIsPostedToTheLoop) {
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    EXPECT_TRUE(hostkit::with_native_view(*view, mute).has_value());
    returned = true;
  });
  for (int turn = 0; turn < 500 && !returned; ++turn) headless::pump(10ms);
  caller.join();
  EXPECT_TRUE(headless::window("main")->view.muted);
}

// The loop must end with a fatal stop whose diagnostic holds "no view".
TEST_F(NativeView, AFatalStopInTheActionEndsTheLoop) {
  test::expect_fatal_stop(
      [&] {
        (void)hostkit::with_native_view(
            *view, [](hostkit::NativeViewHandle) { hostkit::fatal_stop("no view"); });
      },
      {"no view"});
}

TEST_F(NativeView, AGoneViewIsAnErrorAndTheActionNeverRuns) {
  headless::request_close("main");  // no hook cancels, so the window goes
  bool ran = false;
  // The view is still held here, but its window is gone.
  auto result = hostkit::with_native_view(*view, [&](hostkit::NativeViewHandle) { ran = true; });
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(ran);
}

// Each backend step fails on its own terms. A failed mute_control still runs the action, and
// with_native_view succeeds. A failed set_view_muted leaves the view unmuted.
TEST_F(NativeView, MuteControlAndMutingFailOnTheirOwn) {
  headless::fail("mute_control", "no such interface");
  ASSERT_TRUE(hostkit::with_native_view(*view, [](hostkit::NativeViewHandle handle) {
                auto control = hostkit::mute_control(handle);
                ASSERT_FALSE(control.has_value());
                EXPECT_EQ(control.error().text, "no such interface");
              }).has_value());

  // The first failure is cleared, so only set_view_muted fails in the second part.
  headless::clear_failure("mute_control");
  headless::fail("set_view_muted", "refused");
  ASSERT_TRUE(hostkit::with_native_view(*view, [](hostkit::NativeViewHandle handle) {
                auto control = hostkit::mute_control(handle);
                ASSERT_TRUE(control.has_value());
                EXPECT_FALSE(hostkit::set_view_muted(*control, true).has_value());
              }).has_value());
  EXPECT_FALSE(headless::window("main")->view.muted);
}

}  // namespace
