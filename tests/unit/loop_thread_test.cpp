// The loop-thread rule of the seam: a loop-only seam function called from another thread
// stops the program and names itself, in every build.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "headless_app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "seam/backend.hpp"
#include "seam/events.hpp"
#include "seam/notifications.hpp"
#include "seam/tray.hpp"

namespace {

namespace backend = hostkit::backend;
namespace headless = hostkit::headless;

// Starts a headless app and pumps once so the main window exists, then keeps its backend id; an id
// of 0 is taken as no window.
class LoopThread : public test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    auto app = headless::start_app(hostkit::AppBuilder(), test::minimal_context());
    ASSERT_TRUE(app.has_value());
    headless::pump();
    main_ = headless::window_id("main");
    ASSERT_NE(main_, 0u);
  }

  backend::WindowId main_ = 0;
};

// Holds the function name the stop message must contain, and a call to that function with the main
// window's id.
struct OffLoopCase {
  const char* function;
  std::function<void(backend::WindowId)> call;
};

// Each call runs on a new thread inside EXPECT_DEATH. The child process must die with a message
// matching the name, then anything, then " runs on the event-loop thread only".
TEST_F(LoopThread, ALoopOnlyCallFromAWorkerStopsTheProgramNamingTheFunction) {
  const OffLoopCase cases[] = {
      {"show_window", [](backend::WindowId id) { (void)backend::show_window(id); }},
      {"create_tray_menu", [](backend::WindowId) { (void)backend::create_tray_menu({}); }},
      {"send_notification",
       [](backend::WindowId) { (void)backend::send_notification({.title = "t", .body = "b"}); }},
      {"close_requested", [](backend::WindowId id) { backend::events::close_requested(id); }},
      {"popup_menu", [](backend::WindowId id) { (void)backend::popup_menu(id, {}, std::nullopt); }},
      {"show_page_tray", [](backend::WindowId) { (void)backend::show_page_tray({}); }},
      {"menu_item_chosen", [](backend::WindowId id) { backend::events::menu_item_chosen(id, 1); }},
  };
  for (const OffLoopCase& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_DEATH(
        {
          std::thread worker([&] { c.call(main_); });
          worker.join();
        },
        std::string(c.function) + ".* runs on the event-loop thread only");
  }
}

// The test's own thread is the loop thread here, so the five calls that return a result succeed.
TEST_F(LoopThread, TheSameCallsRunOnTheLoopThread) {
  EXPECT_TRUE(backend::show_window(main_).has_value());
  EXPECT_TRUE(backend::create_tray_menu({}).has_value());
  EXPECT_TRUE(backend::send_notification({.title = "t", .body = "b"}).has_value());
  EXPECT_TRUE(backend::popup_menu(main_, {}, std::nullopt).has_value());
  EXPECT_TRUE(backend::show_page_tray({}).has_value());
}

}  // namespace
